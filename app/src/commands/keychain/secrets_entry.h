// One secret in the user's keychain: the generic-password item of the
// program's service whose account is a key chosen by the interface.
//
// On Linux the keychain is the Secret Service (gnome-keyring, KWallet, ...)
// reached through libsecret. An item is identified by two attributes, the
// service and the account, exactly as a generic password is elsewhere; it
// lives in the user's default collection.
//
// Secrets pass through here and nowhere else: they are never logged and
// never part of an error text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace tb {

inline constexpr std::string_view kSecretsService = "com.tavelbrook.app.secrets";

struct KeychainError {
  enum class Kind {
    NoEntry,   // no item exists for the account
    Platform,  // anything else: the Secret Service's own failure or a refusal
  };
  Kind kind = Kind::Platform;
  std::string message;  // the keychain's description; never holds the secret
};

class SecretsEntry {
 public:
  const std::string& account() const { return account_; }

  // The stored secret, or NoEntry when there is no item.
  Result<std::string, KeychainError> get_password() const;
  // Creates the item or replaces its secret. nullopt on success.
  std::optional<KeychainError> set_password(std::string_view secret) const;
  // Deletes the item; NoEntry when there was none. nullopt on success.
  std::optional<KeychainError> delete_credential() const;

 private:
  friend Result<SecretsEntry, KeychainError> secrets_entry(std::string key);
  explicit SecretsEntry(std::string account) : account_(std::move(account)) {}

  std::string account_;
};

// Makes the entry for `key`; nothing is read or written yet. Refuses a key
// that cannot name an item: empty, not UTF-8, or holding a NUL character
// (item attributes are D-Bus strings, which can hold neither).
Result<SecretsEntry, KeychainError> secrets_entry(std::string key);

}  // namespace tb
