#pragma once
// A purchase record of the store: which order bought which product for which player, and
// when. The store signs the record's exact text with its private key (Ed25519); the client
// checks the signature before reporting the record and the web API checks it again before
// crediting. Pure functions; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct StoreReceipt {
    std::string orderId;
    std::string productId;
    std::int64_t playerId = 0;
    std::int64_t purchaseTime = 0;  // unix seconds
    std::string purchaseToken;      // names the purchase to the store's consume call

    // The record text: one JSON object with the five fields.
    std::string toRecord() const;
    // nullopt unless `record` is a JSON object carrying all five fields with the right types.
    static std::optional<StoreReceipt> parse(std::string_view record);

    // True when `signatureBase64` is the Ed25519 signature of exactly `record` by the
    // holder of the private half of `publicKeyPem` (a PEM "PUBLIC KEY" block).
    static bool verify(std::string_view publicKeyPem, std::string_view record, std::string_view signatureBase64);
};
