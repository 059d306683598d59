/*
 * Verifies minisign signatures with libsodium and supplies the base64 helpers this needs. A key
 * text is first parsed into its id and Ed25519 key, which verify_minisign then holds against a
 * signature text and the signed data. Both texts may come as they are or wrapped once more in
 * base64. Verification returns nullopt when everything matches and the reason for refusal
 * otherwise, so a returned value means failure.
 */
#include "desktop/plugins/minisign.h"

#include <sodium.h>

#include <cstring>
#include <sstream>
#include <vector>

namespace tb::desktop {

namespace {

// sodium_init gives 1 when the library was already set up, so only a negative result is a failure.
// The static runs it once, even with several threads.
bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::string trim(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ')) s.pop_back();
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\r')) ++i;
  return s.substr(i);
}

// Blank lines and carriage returns are dropped, so the line counts tested by the callers hold for
// either style of line ending.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The signature file's text: as given, or decoded from base64.
std::optional<std::string> signature_text(const std::string& signature) {
  std::string t = trim(signature);
  if (starts_with(t, "untrusted comment:")) return t;
  auto decoded = base64_decode(t);
  if (decoded && starts_with(*decoded, "untrusted comment:")) return decoded;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> base64_decode(const std::string& text) {
  if (!sodium_ready()) return std::nullopt;
  std::string in = trim(text);
  // Three bytes for each four characters, and three spare for a remainder: 56 characters get room
  // for 45 bytes and a key fills 42.
  std::string out(in.size() / 4 * 3 + 3, '\0');
  size_t len = 0;
  const char* end = nullptr;
  // With end given, sodium stops at the first character that is not base64 and still reports
  // success. Comparing end with the end of the input refuses such a partly read text.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), in.data(), in.size(),
                        nullptr, &len, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != in.data() + in.size())
    return std::nullopt;
  out.resize(len);
  return out;
}

std::string base64_encode(const std::string& bytes) {
  sodium_ready();
  // This length counts the closing NUL, which the resize below takes off again.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(std::strlen(out.c_str()));
  return out;
}

Result<MinisignPublicKey, std::string> parse_minisign_public_key(const std::string& text) {
  std::string t = trim(text);
  // 56 characters is the base64 length of a bare 42-byte key, so a text of that size is taken as
  // the key itself. Anything else without a comment line is unwrapped first.
  if (!starts_with(t, "untrusted comment:") && t.size() != 56) {
    auto decoded = base64_decode(t);
    if (!decoded) return Err(std::string("the update public key is not base64"));
    t = trim(*decoded);
  }
  auto lines = lines_of(t);
  if (lines.empty()) return Err(std::string("the update public key is empty"));
  if (lines.size() == 2 && !starts_with(lines[0], "untrusted comment:"))
    return Err(std::string("the update public key file has no comment line"));
  auto blob = base64_decode(lines.back());
  // The 42 bytes are the two letters "Ed", an 8-byte key id and the 32-byte key, hence the offsets
  // 2 and 10 below.
  if (!blob || blob->size() != 42 || blob->compare(0, 2, "Ed") != 0)
    return Err(std::string("the update public key is not an Ed25519 minisign key"));
  MinisignPublicKey key;
  std::memcpy(key.key_id.data(), blob->data() + 2, 8);
  std::memcpy(key.key.data(), blob->data() + 10, 32);
  return key;
}

std::optional<std::string> verify_minisign(const MinisignPublicKey& key, const std::string& signature,
                                           const std::string& data) {
  if (!sodium_ready()) return "the signature library could not start";
  if (trim(signature).empty()) return "the update carries no signature";
  auto text = signature_text(signature);
  if (!text) return "the update signature is not a minisign signature";
  auto lines = lines_of(*text);
  // The four lines are the untrusted comment, the signature, the trusted comment and the global
  // signature. No signature covers the first.
  if (lines.size() != 4 || !starts_with(lines[0], "untrusted comment:") ||
      !starts_with(lines[2], "trusted comment: "))
    return "the update signature is not a minisign signature";
  auto sig = base64_decode(lines[1]);
  auto global = base64_decode(lines[3]);
  // 74 bytes are two for the algorithm, 8 for the key id and 64 for the signature.
  if (!sig || sig->size() != 74 || !global || global->size() != 64)
    return "the update signature is not a minisign signature";
  std::string alg = sig->substr(0, 2);
  if (alg != "Ed" && alg != "ED") return "the update signature uses an unknown algorithm";
  // The id proves nothing by itself; comparing it gives a clearer message than a failed signature
  // would.
  if (std::memcmp(sig->data() + 2, key.key_id.data(), 8) != 0)
    return "the update was signed with another key";

  const auto* raw_sig = reinterpret_cast<const unsigned char*>(sig->data() + 10);
  int verdict;
  // "ED" signs the BLAKE2b hash of the data at its full 64 bytes, while "Ed" signs the data
  // itself.
  if (alg == "ED") {
    unsigned char hash[crypto_generichash_BYTES_MAX];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                       nullptr, 0);
    verdict = crypto_sign_verify_detached(raw_sig, hash, sizeof hash, key.key.data());
  } else {
    verdict = crypto_sign_verify_detached(raw_sig, reinterpret_cast<const unsigned char*>(data.data()),
                                          data.size(), key.key.data());
  }
  if (verdict != 0) return "the update signature does not match the file";

  std::string trusted = lines[2].substr(std::strlen("trusted comment: "));
  // The global signature covers the 64 raw signature bytes followed by the comment without its
  // prefix. This ties the trusted comment to this very signature, so one from another file does
  // not pass.
  std::string signed_comment = sig->substr(10, 64) + trusted;
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global->data()),
                                  reinterpret_cast<const unsigned char*>(signed_comment.data()),
                                  signed_comment.size(), key.key.data()) != 0)
    return "the update signature's trusted comment has been altered";
  return std::nullopt;
}

}  // namespace tb::desktop
