/*
 * Writes a purchase record as JSON, reads it back with strict field checks, and verifies an
 * Ed25519 signature over the record text. The signature covers bytes rather than fields, so verify
 * must get the text as it was signed, and parse does not check signatures itself.
 */
#include "core/StoreReceipt.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "core/Global.h"

using nlohmann::json;

std::string StoreReceipt::toRecord() const {
    // Signing and sending must use this same string: nlohmann::json orders keys by name here, so a
    // record built elsewhere with the same fields can differ in its bytes.
    return json{{"orderId", orderId},
                {"productId", productId},
                {"playerId", playerId},
                {"purchaseTime", purchaseTime},
                {"purchaseToken", purchaseToken}}
        .dump();
}

std::optional<StoreReceipt> StoreReceipt::parse(std::string_view record) {
    // With exceptions switched off, malformed text gives a discarded value instead of throwing.
    json j = json::parse(record, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    auto text = [&](const char* key) -> const std::string* {
        auto it = j.find(key);
        // The pointer refers to a string inside j, so it may be used only while j lives; the
        // return below copies the text out.
        return it != j.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
    };
    auto number = [&](const char* key) -> std::optional<std::int64_t> {
        auto it = j.find(key);
        // Numbers must be JSON integers: 5.0 and "5" are both refused.
        if (it == j.end() || !it->is_number_integer()) return std::nullopt;
        return it->get<std::int64_t>();
    };
    const std::string* order = text("orderId");
    const std::string* product = text("productId");
    const std::string* token = text("purchaseToken");
    auto player = number("playerId");
    auto time = number("purchaseTime");
    if (!order || !product || !token || !player || !time || order->empty() || product->empty() || token->empty())
        return std::nullopt;
    return StoreReceipt{*order, *product, *player, *time, *token};
}

bool StoreReceipt::verify(std::string_view publicKeyPem, std::string_view record, std::string_view signatureBase64) {
    auto signature = Global::Base64Decode(signatureBase64);
    // An Ed25519 signature is 64 bytes long. The key size limit also keeps the cast to int below
    // in range.
    if (!signature || signature->size() != 64 || publicKeyPem.empty() || publicKeyPem.size() > 4096) return false;
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(publicKeyPem.data(), static_cast<int>(publicKeyPem.size())),
                                                  BIO_free);
    if (!bio) return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr),
                                                            EVP_PKEY_free);
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // No digest is named because Ed25519 does its own hashing; the message therefore goes through
    // the one-shot EVP_DigestVerify.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    // Only 1 means a match; 0 and negative error codes both become false.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature->data()), signature->size(),
                            reinterpret_cast<const unsigned char*>(record.data()), record.size()) == 1;
}
