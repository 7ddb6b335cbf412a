#pragma once
// The web envelope cipher: AES-256-CBC with PKCS#7 padding and a fixed vector, carried as
// standard Base64. A fresh cipher context per call, so equal texts give equal ciphertexts.
// The key and vector are the ones Global::loadKeyTable read from the "key" resource.

#include <optional>
#include <string>
#include <string_view>

class Des {
public:
    // Aliases of Global::cipherKey (32 bytes) and Global::cipherIV (16 bytes).
    static std::string& Skey;
    static std::string& SIV;

    // Base64 of the ciphertext of the UTF-8 bytes of `input`. Empty when the key or vector
    // has the wrong length (logged); callers must not send an empty envelope.
    static std::string Encrypt(std::string_view input);
    // The deciphered text, or nullopt when `input` is not Base64, not a whole number of
    // blocks, or its padding is wrong. Never throws.
    static std::optional<std::string> Decrypt(std::string_view input);

    // True when Skey and SIV have the lengths the cipher needs.
    static bool ready();
};
