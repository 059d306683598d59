/*
 * Makes throwaway Ed25519 keys with libsodium, writes key and signature files in minisign's text
 * format, and feeds them, whole or damaged, to the code that verifies an update. The later tests
 * cover the steps around that check: reading an offer from a manifest, and downloading it through
 * a getter backed by a map, so no network is used. Refusals are mostly told apart by a fragment of
 * their error text, so rewording those messages breaks the tests.
 */
#include "desktop/plugins/minisign.h"

#include <sodium.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "desktop/plugins/update_manifest.h"
#include "main/configuration.h"

namespace tb::desktop {
namespace {

// A signing key made for the test run alone, and the files minisign would
// write for it.
struct TestSigner {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  unsigned char sk[crypto_sign_SECRETKEYBYTES];
  // Random, not derived from the key. It goes into both files, which lets a signature by another
  // key be told from a damaged one.
  unsigned char id[8];

  TestSigner() {
    // Has to run before the key pair and the random bytes are made. It returns 1 when the library
    // is already set up, as for a second signer, so 0 and above both pass.
    EXPECT_GE(sodium_init(), 0);
    crypto_sign_keypair(pk, sk);
    randombytes_buf(id, sizeof id);
  }

  std::string public_key_file() const {
    // 42 bytes before encoding: 2 for the algorithm, 8 for the id, 32 for the key.
    std::string blob = "Ed" + std::string(reinterpret_cast<const char*>(id), 8) +
                       std::string(reinterpret_cast<const char*>(pk), 32);
    return "untrusted comment: minisign public key test\n" + base64_encode(blob) + "\n";
  }

  // `prehash` picks what is signed: the data itself, marked "Ed", or its 64-byte BLAKE2b hash,
  // marked "ED".
  std::string sign(const std::string& data, bool prehash, const std::string& trusted = "timestamp:1 file:u") const {
    unsigned char sig[64];
    if (prehash) {
      unsigned char hash[64];
      crypto_generichash(hash, 64, reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr, 0);
      crypto_sign_detached(sig, nullptr, hash, 64, sk);
    } else {
      crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(data.data()), data.size(), sk);
    }
    std::string sig_bytes(reinterpret_cast<const char*>(sig), 64);
    std::string blob = std::string(prehash ? "ED" : "Ed") + std::string(reinterpret_cast<const char*>(id), 8) + sig_bytes;
    // The second signature covers the first one's 64 bytes followed by the trusted comment, which
    // ties the comment to that signature. The marker and id that precede the signature in the blob
    // are not part of this input.
    std::string global_input = sig_bytes + trusted;
    unsigned char global[64];
    crypto_sign_detached(global, nullptr, reinterpret_cast<const unsigned char*>(global_input.data()),
                         global_input.size(), sk);
    return "untrusted comment: signature from minisign secret key\n" + base64_encode(blob) +
           "\ntrusted comment: " + trusted + "\n" +
           base64_encode(std::string(reinterpret_cast<const char*>(global), 64)) + "\n";
  }
};

TEST(Minisign, ValidSignaturesPass) {
  TestSigner signer;
  auto key = parse_minisign_public_key(signer.public_key_file());
  ASSERT_TRUE(key) << key.error();
  std::string update = "the update's bytes\x01\x02";
  for (bool prehash : {false, true}) {
    std::string sig = signer.sign(update, prehash);
    EXPECT_EQ(verify_minisign(key.value(), sig, update), std::nullopt) << prehash;
    // The manifest may carry the signature file as base64.
    EXPECT_EQ(verify_minisign(key.value(), base64_encode(sig), update), std::nullopt) << prehash;
  }
  // The key as the configuration holds it: base64 of the two-line file.
  EXPECT_EQ(check_update_signature(base64_encode(signer.public_key_file()), signer.sign(update, true), update),
            std::nullopt);
}

TEST(Minisign, TamperedOrMissingSignaturesAreRefused) {
  TestSigner signer, stranger;
  auto key = parse_minisign_public_key(signer.public_key_file()).value();
  std::string update = "the update's bytes";
  std::string good = signer.sign(update, true);

  std::string flipped_sig = good;
  {
    // Flip one bit inside the signature line's decoded bytes.
    auto nl = flipped_sig.find('\n') + 1;
    auto end = flipped_sig.find('\n', nl);
    auto raw = *base64_decode(flipped_sig.substr(nl, end - nl));
    // The signature fills bytes 10 to 73 of the blob, so byte 40 lies inside it. The marker and
    // key id stay intact, and the refusal has to come from the signature check, not the key
    // comparison.
    raw[40] ^= 1;
    flipped_sig.replace(nl, end - nl, base64_encode(raw));
  }
  std::string altered_comment = good;
  // Both texts have 11 characters. The signature over the data still holds, so only the second
  // signature can reveal this change.
  altered_comment.replace(altered_comment.find("timestamp:1"), 11, "timestamp:2");

  // Each case spoils one thing, so its reason shows which check refused it. Half of the good file
  // ends inside its second line, which leaves the truncated case without a trusted comment.
  struct Case {
    const char* name;
    std::string signature;
    std::string data;
    const char* reason;
  } cases[] = {
      {"tampered file", good, update + "!", "does not match"},
      {"bad signature", flipped_sig, update, "does not match"},
      {"missing signature", "", update, "no signature"},
      {"blank signature", "  \n", update, "no signature"},
      {"not a signature", "hello", update, "not a minisign signature"},
      {"other key", stranger.sign(update, true), update, "another key"},
      {"altered trusted comment", altered_comment, update, "trusted comment"},
      {"truncated", good.substr(0, good.size() / 2), update, "not a minisign signature"},
  };
  for (const auto& c : cases) {
    auto err = verify_minisign(key, c.signature, c.data);
    ASSERT_TRUE(err) << c.name;
    EXPECT_NE(err->find(c.reason), std::string::npos) << c.name << ": " << *err;
  }
}

TEST(Minisign, ConfiguredPublicKeyIsAnEd25519MinisignKey) {
  const auto config = build_configuration();
  auto key = parse_minisign_public_key(config.updater.public_key);
  ASSERT_TRUE(key) << key.error();
  auto file = base64_decode(config.updater.public_key);
  ASSERT_TRUE(file);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(file->rfind("untrusted comment: minisign public key ", 0), 0u);
  // Whatever the key, a signature made by another one is refused.
  TestSigner signer;
  EXPECT_TRUE(check_update_signature(config.updater.public_key, signer.sign("x", true), "x"));
  EXPECT_FALSE(parse_minisign_public_key("bm90IGEga2V5"));
}

TEST(UpdateManifest, OffersOnlyNewerVersionsForThisPlatform) {
  const std::string manifest = R"({"version":"v0.1.0","notes":"Fixes","pub_date":"2025-01-31T12:00:00Z",
    "platforms":{"linux-x86_64":{"url":"https://u/x86.AppImage","signature":"SIG"},
                 "linux-aarch64":{"url":"https://u/arm.AppImage","signature":"ASIG"}}})";
  auto offer = read_update_manifest(manifest, "0.0.26", "linux-x86_64");
  ASSERT_TRUE(offer);
  ASSERT_TRUE(offer.value());
  // The manifest says "v0.1.0"; the leading v is dropped.
  EXPECT_EQ(offer.value()->version, "0.1.0");
  EXPECT_EQ(offer.value()->url, "https://u/x86.AppImage");
  EXPECT_EQ(offer.value()->signature, "SIG");
  EXPECT_EQ(offer.value()->notes, "Fixes");

  auto same = read_update_manifest(manifest, "0.1.0", "linux-x86_64");
  ASSERT_TRUE(same);
  EXPECT_FALSE(same.value());
  auto older = read_update_manifest(manifest, "1.0.0", "linux-x86_64");
  ASSERT_TRUE(older);
  EXPECT_FALSE(older.value());

  // A platform the manifest does not list is an error, not "no update".
  EXPECT_FALSE(read_update_manifest(manifest, "0.0.26", "linux-riscv64"));
  EXPECT_FALSE(read_update_manifest("[]", "0.0.26", "linux-x86_64"));
  EXPECT_FALSE(read_update_manifest(R"({"version":"soon","url":"https://u"})", "0.0.26", "linux-x86_64"));
  auto flat = read_update_manifest(R"({"version":"0.0.27","url":"https://u/f"})", "0.0.26", "linux-x86_64");
  ASSERT_TRUE(flat);
  EXPECT_EQ(flat.value()->signature, "");  // refused later, at download
}

TEST(UpdateDownload, InstallsOnlyWhatVerifies) {
  TestSigner signer, stranger;
  const std::string key = base64_encode(signer.public_key_file());
  const std::string build = "#!/bin/sh\necho new build\n";
  std::map<std::string, std::string> server = {
      {"https://u/good", build},
      {"https://u/good.sig", signer.sign(build, true)},
      {"https://u/evil", build + "rm -rf ~\n"},
  };
  std::vector<std::string> asked;
  // Notes each address before answering, so failed requests are recorded too.
  UpdateGetter get = [&](const std::string& url, std::size_t) -> Result<std::string, std::string> {
    asked.push_back(url);
    auto it = server.find(url);
    if (it == server.end()) return Err("404 " + url);
    return it->second;
  };
  auto offer = [](std::string url, std::string sig) { return UpdateOffer{"0.1.0", "", "", url, sig}; };

  // The offer's signature may be the signature text itself, as here, or an https address to fetch
  // it from, as in the next call.
  auto good = fetch_verified_update(offer("https://u/good", signer.sign(build, false)), key, get);
  ASSERT_TRUE(good) << good.error();
  EXPECT_EQ(good.value().data, build);
  auto fetched_sig = fetch_verified_update(offer("https://u/good", "https://u/good.sig"), key, get);
  ASSERT_TRUE(fetched_sig) << fetched_sig.error();

  // The plain http case carries a valid signature, so the address alone must cause the refusal;
  // had it been asked for, the getter's 404 would show instead.
  struct Case {
    const char* name;
    UpdateOffer offer;
    const char* reason;
  } cases[] = {
      {"tampered file", offer("https://u/evil", signer.sign(build, true)), "does not match"},
      {"missing signature", offer("https://u/good", ""), "no signature"},
      {"other key", offer("https://u/good", stranger.sign(build, true)), "another key"},
      {"signature not found", offer("https://u/good", "https://u/none.sig"), "cannot fetch the update signature"},
      {"plain http", offer("http://u/good", signer.sign(build, true)), "not an https address"},
  };
  for (const auto& c : cases) {
    asked.clear();
    auto r = fetch_verified_update(c.offer, key, get);
    ASSERT_FALSE(r) << c.name;
    EXPECT_NE(r.error().find(c.reason), std::string::npos) << c.name << ": " << r.error();
  }
  // Without a signature nothing is downloaded at all.
  asked.clear();
  (void)fetch_verified_update(offer("https://u/good", ""), key, get);
  EXPECT_TRUE(asked.empty());
}

}  // namespace
}  // namespace tb::desktop
