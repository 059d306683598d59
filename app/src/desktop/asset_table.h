// The embedded asset table: the built interface, compiled into the program.
// Written by the asset generator at build time; read by the URI scheme
// handler, which decompresses one entry per request.
#pragma once

#include <cstddef>

namespace tb::desktop {

struct EmbeddedAsset {
  const char* path;          // absolute, "/index.html"
  const char* content_type;  // with charset for text types
  const unsigned char* brotli;
  std::size_t brotli_size;
  std::size_t size;  // decompressed
  // HTML pages: hash sources ('sha256-...') of the page's inline scripts.
  const char* const* inline_script_hashes;
  std::size_t inline_script_hash_count;
};

extern const EmbeddedAsset kEmbeddedAssets[];
extern const std::size_t kEmbeddedAssetCount;

// Hash sources of every script file of the table.
extern const char* const kScriptFileHashes[];
extern const std::size_t kScriptFileHashCount;

}  // namespace tb::desktop
