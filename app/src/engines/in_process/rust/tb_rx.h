/* The C interface of the Rust engines' static library (src/lib.rs). */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Opaque to C++: a handle comes from tb_rx_compile and goes back through tb_rx_free. */
typedef struct TbRx TbRx;

enum { TB_RX_RUST_SYNTAX = 0, TB_RX_BACKTRACKING = 1, TB_RX_BACKTRACKING_LINES = 2 };

/* A null result means failure, with the text left in `error`; the caller hands it to
   tb_rx_string_free. */
TbRx* tb_rx_compile(int engine, const char* pattern, size_t len, char** error);
void tb_rx_free(TbRx* rx);
void tb_rx_string_free(char* text);
size_t tb_rx_group_count(const TbRx* rx);
const char* tb_rx_group_name(const TbRx* rx, size_t index);
int tb_rx_has_line_form(const TbRx* rx);
int tb_rx_line_form_find_at(const TbRx* rx, const char* text, size_t len, size_t start,
                            size_t* found);
int tb_rx_valid_utf8(const char* text, size_t len);
/* Negative is failure, zero no match; `spans` needs two slots for every group, group 0 included. */
int tb_rx_find_at(const TbRx* rx, const char* text, size_t len, size_t start, size_t* spans,
                  char** error);

#ifdef __cplusplus
}
#endif
