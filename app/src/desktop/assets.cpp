/*
 * Answers the web view's requests for the program's own pages out of the embedded asset table.
 * serve maps the request path to an entry, decompresses it and passes it to finish, which sends it
 * with the security headers. HTML pages get a policy widened by script hashes; other paths get the
 * configured policy as it is. register_app_scheme must run on a context before its views load app
 * pages.
 */
#include "desktop/assets.h"

#include <brotli/decode.h>

#include <cstdio>
#include <string>
#include <vector>

#include "desktop/asset_table.h"

namespace tb::desktop {
namespace {

const EmbeddedAsset* find_asset(std::string_view path) {
  for (std::size_t i = 0; i < kEmbeddedAssetCount; ++i)
    if (path == kEmbeddedAssets[i].path) return &kEmbeddedAssets[i];
  return nullptr;
}

// Borrows `body`: the stream takes its own reference, and the caller still has to release its own.
void finish(WebKitURISchemeRequest* request, int status, const char* reason, const char* type,
            GBytes* body, const std::string& policy) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  webkit_uri_scheme_response_set_status(response, status, reason);
  webkit_uri_scheme_response_set_content_type(response, type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  // With nosniff WebKit reads the type from the headers, not from the
  // response's content type: without this a stylesheet is refused.
  soup_message_headers_append(headers, "Content-Type", type);
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Cache-Control", "no-cache");
  // The headers are owned by the response after this call, so they are not freed here.
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto& config = *static_cast<const BuiltInConfiguration*>(data);
  std::string path = webkit_uri_scheme_request_get_path(request);
  // The configured page has no leading slash, while table paths do.
  if (path.empty() || path == "/") path = "/" + config.window.page;
  const std::string policy = content_security_policy_for(config.content_security_policy, path);

  const EmbeddedAsset* asset = find_asset(path);
  std::vector<guint8> bytes;
  if (asset) {
    bytes.resize(asset->size);
    // Goes in as the room in the buffer and comes back as the bytes written. A result of another
    // length than the table states is treated like a failed decode, and the request is answered
    // with 404.
    size_t decoded = bytes.size();
    if (BrotliDecoderDecompress(asset->brotli_size, asset->brotli, &decoded, bytes.data()) !=
            BROTLI_DECODER_RESULT_SUCCESS ||
        decoded != asset->size) {
      std::fprintf(stderr, "assets: cannot decompress %s\n", asset->path);
      asset = nullptr;
    }
  }
  if (!asset) {
    static const char kNotFound[] = "Not Found";
    GBytes* body = g_bytes_new_static(kNotFound, sizeof kNotFound - 1);
    finish(request, 404, "Not Found", "text/plain; charset=utf-8", body, policy);
    g_bytes_unref(body);
    return;
  }
  // Copies the bytes, because WebKit may read the stream after this function and its vector are
  // gone.
  GBytes* body = g_bytes_new(bytes.data(), bytes.size());
  finish(request, 200, "OK", asset->content_type, body, policy);
  g_bytes_unref(body);
}

}  // namespace

std::string app_url(std::string_view page) { return std::string(kAppOrigin) + "/" + std::string(page); }

bool is_app_uri(std::string_view uri) {
  // The slash is part of the prefix so that a longer host name that merely begins with the origin
  // does not match.
  const std::string prefix = std::string(kAppOrigin) + "/";
  return uri.substr(0, prefix.size()) == prefix || uri == kAppOrigin;
}

std::string content_security_policy_for(const std::string& base_policy, std::string_view path) {
  const EmbeddedAsset* asset = find_asset(path);
  // The test is on the pointer, not the count: a page with a non-null list of zero hashes still
  // gets the script-file hashes.
  if (!asset || !asset->inline_script_hashes) return base_policy;  // not an HTML page
  std::string extra;
  for (std::size_t i = 0; i < kScriptFileHashCount; ++i) extra += std::string(" ") + kScriptFileHashes[i];
  for (std::size_t i = 0; i < asset->inline_script_hash_count; ++i)
    extra += std::string(" ") + asset->inline_script_hashes[i];
  // Insert at the end of the script-src directive, wherever it stands.
  const std::string directive = "script-src";
  std::size_t at = base_policy.find(directive);
  // A hit counts only at the start of the policy or after a space or semicolon, so a name that
  // merely ends in "script-src" is passed over.
  while (at != std::string::npos && at != 0 && base_policy[at - 1] != ' ' && base_policy[at - 1] != ';')
    at = base_policy.find(directive, at + 1);
  if (at == std::string::npos) return base_policy + "; script-src 'self'" + extra;
  // In "script-src 'self'; img-src *" the hashes go in just before the semicolon, after 'self'. If
  // the directive is the last one, they go at the end.
  std::size_t end = base_policy.find(';', at);
  if (end == std::string::npos) end = base_policy.size();
  std::string out = base_policy;
  out.insert(end, extra);
  return out;
}

void register_app_scheme(WebKitWebContext* context, const BuiltInConfiguration& config) {
  // WebKit keeps the address of `config` and gives it to serve on each request, so the object must
  // outlive the context. The cast only fits the pointer type; serve reads it as const again.
  webkit_web_context_register_uri_scheme(context, kAppScheme, serve,
                                         const_cast<BuiltInConfiguration*>(&config), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // A secure, CORS-enabled scheme gives the pages a real origin: module
  // scripts load, page storage persists, and 'self' in the policy matches.
  webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
}

}  // namespace tb::desktop
