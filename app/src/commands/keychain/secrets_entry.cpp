#include "commands/keychain/secrets_entry.h"

#include <glib.h>
#include <libsecret/secret.h>

#include <algorithm>
#include <memory>

namespace tb {
namespace {

// Items are matched by service and account only, not by the schema name, so
// an item another tool stored under the same two attributes is the same
// secret, as a generic password would be.
const SecretSchema kSchema = {
    "org.freedesktop.Secret.Generic",
    SECRET_SCHEMA_DONT_MATCH_NAME,
    {
        {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
    },
    0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

const std::string kService(kSecretsService);

struct ErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
struct ValueUnref {
  void operator()(SecretValue* v) const { secret_value_unref(v); }
};

// Takes ownership of `error` and turns it into the keychain's description.
// D-Bus failures arrive as "GDBus.Error:org.freedesktop.Secret.Error.X: text";
// the remote error name is noise for the user and is dropped.
KeychainError platform_error(GError* error) {
  std::unique_ptr<GError, ErrorFree> owned(error);
  if (!error) return {KeychainError::Kind::Platform, "unknown Secret Service failure"};
  if (g_dbus_error_is_remote_error(error)) g_dbus_error_strip_remote_error(error);
  return {KeychainError::Kind::Platform, error->message ? error->message : ""};
}

KeychainError refusal(std::string message) {
  return {KeychainError::Kind::Platform, std::move(message)};
}

KeychainError no_entry() {
  return {KeychainError::Kind::NoEntry, "No matching entry found in secure storage"};
}

// U+0000 is valid UTF-8, but GLib's check stops at a NUL byte: check the
// stretches between them.
bool valid_utf8(std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\0'), text.size());
    if (!g_utf8_validate(text.data(), static_cast<gssize>(end), nullptr)) return false;
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return true;
}

}  // namespace

Result<SecretsEntry, KeychainError> secrets_entry(std::string key) {
  if (key.empty()) return Err{refusal("the account is empty; an entry needs a non-empty account")};
  if (key.find('\0') != std::string::npos)
    return Err{refusal("the account contains a NUL character")};
  if (!valid_utf8(key)) return Err{refusal("the account is not valid UTF-8")};
  return SecretsEntry(std::move(key));
}

Result<std::string, KeychainError> SecretsEntry::get_password() const {
  GError* error = nullptr;
  std::unique_ptr<SecretValue, ValueUnref> value(secret_password_lookup_binary_sync(
      &kSchema, nullptr, &error, "service", kService.c_str(), "account", account_.c_str(),
      nullptr));
  if (error) return Err{platform_error(error)};
  if (!value) return Err{no_entry()};
  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  std::string_view secret(bytes, length);
  // The interface holds secrets as text; an item that another program filled
  // with other bytes cannot be handed over faithfully.
  if (!valid_utf8(secret)) return Err{refusal("the stored secret is not valid UTF-8")};
  return std::string(secret);
}

std::optional<KeychainError> SecretsEntry::set_password(std::string_view secret) const {
  if (!valid_utf8(secret)) return refusal("the secret is not valid UTF-8");
  // The length is passed along, so a secret holding NUL characters is stored
  // whole rather than cut at the first one.
  std::unique_ptr<SecretValue, ValueUnref> value(
      secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
  const std::string label = "TavelBrook: " + account_;
  GError* error = nullptr;
  // Storing under the same attributes replaces the existing item's secret.
  const gboolean stored = secret_password_store_binary_sync(
      &kSchema, SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(), nullptr, &error, "service",
      kService.c_str(), "account", account_.c_str(), nullptr);
  if (error) return platform_error(error);
  if (!stored) return refusal("the Secret Service did not store the item");
  return std::nullopt;
}

std::optional<KeychainError> SecretsEntry::delete_credential() const {
  GError* error = nullptr;
  const gboolean removed = secret_password_clear_sync(&kSchema, nullptr, &error, "service",
                                                      kService.c_str(), "account",
                                                      account_.c_str(), nullptr);
  if (error) return platform_error(error);
  if (!removed) return no_entry();
  return std::nullopt;
}

}  // namespace tb
