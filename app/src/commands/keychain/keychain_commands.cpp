/*
 * Each call builds an entry for the key, runs one operation on it and flattens a KeychainError
 * into a single line of text. A key that cannot name an item therefore fails before the keychain
 * is contacted. An absent item is no failure here: a read yields nullopt and a removal succeeds.
 */
#include "commands/keychain/keychain_commands.h"

#include "commands/keychain/secrets_entry.h"

namespace tb {
namespace {

std::string message(const char* what, const std::string& key, const KeychainError& error) {
  return std::string("keychain ") + what + " failed for " + key + ": " + error.message;
}

}  // namespace

Result<std::optional<std::string>, std::string> keychain_get_secret(const std::string& key) {
  auto entry = secrets_entry(key);
  if (!entry) return Err{message("entry init", key, entry.error())};
  auto secret = entry.value().get_password();
  if (secret) return std::optional<std::string>(std::move(secret).value());
  // Absence is success with nullopt, which keeps it distinct from a stored empty secret.
  if (secret.error().kind == KeychainError::Kind::NoEntry) return std::optional<std::string>();
  return Err{message("get", key, secret.error())};
}

Result<std::monostate, std::string> keychain_set_secret(const std::string& key,
                                                        const std::string& value) {
  auto entry = secrets_entry(key);
  if (!entry) return Err{message("entry init", key, entry.error())};
  // The optional holds an error, so a true value here means the store failed.
  if (auto error = entry.value().set_password(value)) return Err{message("set", key, *error)};
  return std::monostate{};
}

Result<std::monostate, std::string> keychain_remove_secret(const std::string& key) {
  auto entry = secrets_entry(key);
  if (!entry) return Err{message("entry init", key, entry.error())};
  auto error = entry.value().delete_credential();
  // NoEntry passes as success, which makes removing the same key twice harmless.
  if (error && error->kind != KeychainError::Kind::NoEntry)
    return Err{message("remove", key, *error)};
  return std::monostate{};
}

}  // namespace tb
