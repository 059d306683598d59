// Checking update signatures in the minisign format (Ed25519, libsodium).
//
// Public-key file, two lines:
//   untrusted comment: <text>
//   base64( "Ed" | key id (8 bytes) | Ed25519 public key (32 bytes) )
// Signature file, four lines:
//   untrusted comment: <text>
//   base64( "Ed" or "ED" | key id (8 bytes) | Ed25519 signature (64 bytes) )
//   trusted comment: <text>
//   base64( Ed25519 signature of (the signature above | the trusted comment text) )
// "Ed" signs the file's bytes; "ED" signs their BLAKE2b-512 hash. Both the
// file signature and the signature over the trusted comment must verify.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/result.h"

namespace tb::desktop {

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

// Standard padded base64 without line breaks; nullopt when malformed.
std::optional<std::string> base64_decode(const std::string& text);
std::string base64_encode(const std::string& bytes);

// Reads a public key from the two-line file, the bare key line, or the
// base64 text of the two-line file (the form kept in the configuration).
Result<MinisignPublicKey, std::string> parse_minisign_public_key(const std::string& text);

// Checks `data` against a signature file (its text, or the base64 of its
// text). nullopt when the signature holds, else the reason it was refused.
std::optional<std::string> verify_minisign(const MinisignPublicKey& key, const std::string& signature,
                                           const std::string& data);

}  // namespace tb::desktop
