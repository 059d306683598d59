//! The Rust-syntax engine (the `regex` crate) and the backtracking engine
//! (`fancy-regex`) behind one small C interface for the native core.
//!
//! The C side owns nothing of Rust's: a compiled pattern is an opaque handle,
//! error texts are handed out as C strings that the caller gives back to
//! `tb_rx_string_free`, and group spans are written into the caller's buffer.
//! A panic never crosses the boundary; it becomes an error text.

use std::ffi::CString;
use std::os::raw::{c_char, c_int};
use std::panic::{catch_unwind, AssertUnwindSafe};

pub const TB_RX_RUST_SYNTAX: c_int = 0;
pub const TB_RX_BACKTRACKING: c_int = 1;

/// A span slot that took no part in the match.
const UNSET: usize = usize::MAX;

enum Engine {
    RustSyntax(regex::Regex),
    Backtracking(fancy_regex::Regex),
}

pub struct TbRx {
    engine: Engine,
    /// One entry per group, group 0 included.
    names: Vec<Option<CString>>,
    /// See `stays_on_line`; false for the Rust-syntax engine, which never asks.
    stays_on_line: bool,
}

fn error_text(text: &str) -> *mut c_char {
    // Engine texts hold no NUL; should one appear, cut it rather than fail.
    let bytes: Vec<u8> = text.bytes().take_while(|&b| b != 0).collect();
    CString::new(bytes).unwrap_or_default().into_raw()
}

unsafe fn set_error(out: *mut *mut c_char, text: &str) {
    if !out.is_null() {
        *out = error_text(text);
    }
}

unsafe fn bytes<'a>(ptr: *const c_char, len: usize) -> &'a [u8] {
    if len == 0 {
        &[]
    } else {
        std::slice::from_raw_parts(ptr as *const u8, len)
    }
}

/// Whether every match of the pattern, wherever it starts in a text whose lines
/// end in a line feed, lies within one line and is found there exactly as in
/// that line searched alone.
///
/// That holds when the pattern consumes no line feed and its only assertions
/// read the same at a line's edge as at the text's edge: `(?m)^`, `(?m)$`
/// (the engine's line anchors know only the line feed) and `\b`, `\B` (a line
/// feed is no word character, like the text's edge). Text anchors (`^`, `$`
/// without m, `\A`, `\z`), look-around, back-references and atomic groups see
/// past the line or need the backtracking machine, whose step limit counts
/// over the whole text searched: such patterns answer false. The answer errs
/// only towards false.
fn stays_on_line(expr: &fancy_regex::Expr) -> bool {
    use fancy_regex::Expr;
    match expr {
        Expr::Empty | Expr::Any { newline: false } | Expr::StartLine | Expr::EndLine => true,
        Expr::Literal { val, .. } => !val.contains('\n'),
        Expr::Concat(children) | Expr::Alt(children) => children.iter().all(stays_on_line),
        Expr::Group(child) => stays_on_line(child),
        Expr::Repeat { child, .. } => stays_on_line(child),
        Expr::Delegate { inner, size: 0, .. } => inner == "\\b" || inner == "\\B",
        // One character from a class or an escape: asked of the engine that
        // will run it, in the form it will be given.
        Expr::Delegate { inner, size: 1, casei } => {
            let atom = if *casei { format!("(?i:{})", inner) } else { inner.clone() };
            regex::Regex::new(&atom).map_or(false, |re| !re.is_match("\n"))
        }
        _ => false,
    }
}

fn compile(engine: c_int, pattern: &str) -> Result<TbRx, String> {
    let mut on_line = false;
    let (engine, names): (Engine, Vec<Option<String>>) = match engine {
        TB_RX_RUST_SYNTAX => {
            let re = regex::Regex::new(pattern).map_err(|e| e.to_string())?;
            let names = re.capture_names().map(|n| n.map(str::to_owned)).collect();
            (Engine::RustSyntax(re), names)
        }
        TB_RX_BACKTRACKING => {
            // The builder's default backtrack limit (1,000,000 steps) is what
            // keeps a catastrophic pattern from holding a command forever.
            let re = fancy_regex::Regex::new(pattern).map_err(|e| e.to_string())?;
            let names = re.capture_names().map(|n| n.map(str::to_owned)).collect();
            on_line = fancy_regex::Expr::parse_tree(pattern)
                .map_or(false, |tree| stays_on_line(&tree.expr));
            (Engine::Backtracking(re), names)
        }
        other => return Err(format!("unknown engine {}", other)),
    };
    let names = names
        .into_iter()
        .map(|n| n.and_then(|s| CString::new(s).ok()))
        .collect();
    Ok(TbRx {
        engine,
        names,
        stays_on_line: on_line,
    })
}

/// Compiles `pattern`. Returns null and sets `*error` when the engine refuses it.
#[no_mangle]
pub unsafe extern "C" fn tb_rx_compile(
    engine: c_int,
    pattern: *const c_char,
    len: usize,
    error: *mut *mut c_char,
) -> *mut TbRx {
    let pattern = match std::str::from_utf8(bytes(pattern, len)) {
        Ok(p) => p,
        Err(_) => {
            set_error(error, "pattern is not valid UTF-8");
            return std::ptr::null_mut();
        }
    };
    match catch_unwind(|| compile(engine, pattern)) {
        Ok(Ok(rx)) => Box::into_raw(Box::new(rx)),
        Ok(Err(text)) => {
            set_error(error, &text);
            std::ptr::null_mut()
        }
        Err(_) => {
            set_error(error, "the regex engine panicked while compiling");
            std::ptr::null_mut()
        }
    }
}

#[no_mangle]
pub unsafe extern "C" fn tb_rx_free(rx: *mut TbRx) {
    if !rx.is_null() {
        drop(Box::from_raw(rx));
    }
}

#[no_mangle]
pub unsafe extern "C" fn tb_rx_string_free(text: *mut c_char) {
    if !text.is_null() {
        drop(CString::from_raw(text));
    }
}

/// Number of groups, group 0 included.
#[no_mangle]
pub unsafe extern "C" fn tb_rx_group_count(rx: *const TbRx) -> usize {
    (&(*rx).names).len()
}

/// The name of group `index` (NUL-terminated, owned by the handle), or null.
#[no_mangle]
pub unsafe extern "C" fn tb_rx_group_name(rx: *const TbRx, index: usize) -> *const c_char {
    match (&(*rx).names).get(index) {
        Some(Some(name)) => name.as_ptr(),
        _ => std::ptr::null(),
    }
}

/// 1 when every match of a backtracking pattern stays on one line and is the
/// same there as in that line searched alone (see `stays_on_line`), else 0.
#[no_mangle]
pub unsafe extern "C" fn tb_rx_stays_on_line(rx: *const TbRx) -> c_int {
    (*rx).stays_on_line as c_int
}

/// Whether `text` is valid UTF-8; the search below trusts its caller on this,
/// so that a subject is checked once per request rather than once per search.
#[no_mangle]
pub unsafe extern "C" fn tb_rx_valid_utf8(text: *const c_char, len: usize) -> c_int {
    std::str::from_utf8(bytes(text, len)).is_ok() as c_int
}

fn find_at(rx: &TbRx, text: &str, start: usize, spans: &mut [usize]) -> Result<bool, String> {
    for s in spans.iter_mut() {
        *s = UNSET;
    }
    match &rx.engine {
        Engine::RustSyntax(re) => {
            if spans.len() == 2 {
                // No groups: the plain search skips capture bookkeeping.
                return Ok(match re.find_at(text, start) {
                    Some(m) => {
                        spans[0] = m.start();
                        spans[1] = m.end();
                        true
                    }
                    None => false,
                });
            }
            let mut locs = re.capture_locations();
            if re.captures_read_at(&mut locs, text, start).is_none() {
                return Ok(false);
            }
            for i in 0..locs.len().min(spans.len() / 2) {
                if let Some((s, e)) = locs.get(i) {
                    spans[2 * i] = s;
                    spans[2 * i + 1] = e;
                }
            }
            Ok(true)
        }
        Engine::Backtracking(re) => {
            let caps = match re.captures_from_pos(text, start).map_err(|e| e.to_string())? {
                Some(c) => c,
                None => return Ok(false),
            };
            for i in 0..caps.len().min(spans.len() / 2) {
                if let Some(m) = caps.get(i) {
                    spans[2 * i] = m.start();
                    spans[2 * i + 1] = m.end();
                }
            }
            Ok(true)
        }
    }
}

/// Searches `text` (valid UTF-8, checked by the caller) for the leftmost match
/// at or after byte `start`, seeing the whole text for anchors and look-behind.
/// `spans` holds 2 * group count slots: start and end per group, `usize::MAX`
/// where a group took no part. Returns 1 on a match, 0 on none, -1 on a
/// run-time error with `*error` set.
#[no_mangle]
pub unsafe extern "C" fn tb_rx_find_at(
    rx: *const TbRx,
    text: *const c_char,
    len: usize,
    start: usize,
    spans: *mut usize,
    error: *mut *mut c_char,
) -> c_int {
    let rx = &*rx;
    let text = std::str::from_utf8_unchecked(bytes(text, len));
    let spans = std::slice::from_raw_parts_mut(spans, rx.names.len() * 2);
    if start > text.len() || !text.is_char_boundary(start) {
        set_error(error, "search position is not at a character boundary");
        return -1;
    }
    match catch_unwind(AssertUnwindSafe(|| find_at(rx, text, start, spans))) {
        Ok(Ok(true)) => 1,
        Ok(Ok(false)) => 0,
        Ok(Err(text)) => {
            set_error(error, &text);
            -1
        }
        Err(_) => {
            set_error(error, "the regex engine panicked while searching");
            -1
        }
    }
}
