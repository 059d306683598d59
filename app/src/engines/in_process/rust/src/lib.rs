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
/// The backtracking engine with the pattern's line form (`line_form`), built
/// only for the callers that search lines, as it costs a second compile.
pub const TB_RX_BACKTRACKING_LINES: c_int = 2;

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
    /// See `line_form`; present only when asked for at compile time.
    lines: Option<LineForm>,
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

/// The pattern rewritten to find, in a text of lines joined by line feeds,
/// exactly the matches the pattern has in each line searched alone; `None`
/// where that cannot be shown.
///
/// A line holds no line feed, so in a line alone `^` and `\A` match only at
/// its start, `$` and `\z` only at its end, `.` and every class take no line
/// feed, and a literal with a line feed never matches. The line form says so
/// in terms that read the same in the joined text: line anchors (the engine's
/// know only the line feed), classes less the line feed, a literal with a line
/// feed made a never-matching `\b\B`. Word boundaries stay, as a line feed is
/// no word character, like the text's edge. So on a text without line feeds
/// the two accept the same strings at each step and find the same matches,
/// and the line form can neither cross a line's edge nor tell it from the
/// text's. Look-around, back-references and atomic groups get `None`: they
/// need the backtracking machine, whose step limit counts over all the text
/// it searches.
///
/// With `relaxed`, the form matches wherever the exact one would, and more
/// (see `LineForm`): word boundaries and look-around become empty, a
/// back-reference any run of characters, an atomic group a plain one. Each
/// only drops a condition, and what a back-reference repeats lies on its line.
fn line_form(expr: &fancy_regex::Expr, relaxed: bool) -> Option<fancy_regex::Expr> {
    use fancy_regex::Expr;
    let form = |e: &Expr| -> Option<Expr> { line_form(e, relaxed) };
    let all = |children: &Vec<Expr>| children.iter().map(|c| form(c)).collect::<Option<Vec<_>>>();
    let delegate = |inner: &str, size| Expr::Delegate {
        inner: inner.to_owned(),
        size,
        casei: false,
    };
    let never = || Expr::Concat(vec![delegate("\\b", 0), delegate("\\B", 0)]);
    Some(match expr {
        Expr::Empty => Expr::Empty,
        Expr::Any { .. } => Expr::Any { newline: false },
        Expr::StartText | Expr::StartLine => Expr::StartLine,
        Expr::EndText | Expr::EndLine => Expr::EndLine,
        Expr::Literal { val, .. } if val.contains('\n') => never(),
        Expr::Literal { val, casei } => Expr::Literal {
            val: val.clone(),
            casei: *casei,
        },
        Expr::Concat(children) => {
            // Two anchors side by side hold at one place in either order, and
            // this regex crate never matches a line end written right before
            // a line start (`$^`, which an empty line matches): put the start
            // first.
            let mut formed = all(children)?;
            let mut swapped = true;
            while swapped {
                swapped = false;
                for k in 1..formed.len() {
                    if matches!((&formed[k - 1], &formed[k]), (Expr::EndLine, Expr::StartLine)) {
                        formed.swap(k - 1, k);
                        swapped = true;
                    }
                }
            }
            Expr::Concat(formed)
        }
        Expr::Alt(children) => Expr::Alt(all(children)?),
        Expr::Group(child) => Expr::Group(Box::new(form(child)?)),
        Expr::Repeat {
            child,
            lo,
            hi,
            greedy,
        } => Expr::Repeat {
            // An empty expression is written as no text at all, so repeated
            // it would repeat what stands before it: `-\b{2}` relaxed must
            // not read `-{2}`. An empty group stays in its place.
            child: Box::new(match form(child)? {
                Expr::Empty => delegate("(?:)", 0),
                formed => formed,
            }),
            lo: *lo,
            hi: *hi,
            greedy: *greedy,
        },
        Expr::Delegate { inner, size: 0, .. } => match inner.as_str() {
            "\\A" => Expr::StartLine,
            "\\z" => Expr::EndLine,
            "\\b" | "\\B" if relaxed => Expr::Empty,
            "\\b" | "\\B" => delegate(inner, 0),
            _ => return None,
        },
        // One character from a class or an escape: asked of the engine that
        // will run it whether it takes a line feed, and if so narrowed. The
        // engine refuses a class left empty (one that took only the line
        // feed), which no line can match.
        Expr::Delegate {
            inner,
            size: 1,
            casei,
        } => {
            let compiles = |inner: &str| {
                let atom = if *casei {
                    format!("(?i:{})", inner)
                } else {
                    inner.to_owned()
                };
                regex::Regex::new(&atom)
            };
            if !compiles(inner).ok()?.is_match("\n") {
                return Some(Expr::Delegate {
                    inner: inner.clone(),
                    size: 1,
                    casei: *casei,
                });
            }
            let class = if inner.starts_with('[') {
                inner.clone()
            } else {
                format!("[{}]", inner)
            };
            let narrowed = format!("[{}&&[^\\n]]", class);
            match compiles(&narrowed) {
                Ok(_) => Expr::Delegate {
                    inner: narrowed,
                    size: 1,
                    casei: *casei,
                },
                Err(e)
                    if e.to_string()
                        .contains("empty character classes are not allowed") =>
                {
                    never()
                }
                Err(_) => return None,
            }
        }
        Expr::LookAround(..) if relaxed => Expr::Empty,
        Expr::Backref(_) | Expr::NamedBackref(_) if relaxed => Expr::Repeat {
            child: Box::new(Expr::Any { newline: false }),
            lo: 0,
            hi: usize::MAX,
            greedy: true,
        },
        Expr::AtomicGroup(child) if relaxed => Expr::Group(Box::new(form(child)?)),
        _ => return None,
    })
}

/// How a text of lines is searched as if line by line.
///
/// The exact line form alone, where the pattern has one and no word
/// boundaries. Otherwise the relaxed form finds in the whole text the lines
/// that may match, and each such line alone decides: through the exact form,
/// or where there is none, through the backtracking engine just as the
/// line-by-line search calls it, its failure (the step limit) no match. Word
/// boundaries are relaxed too because the regex crate's fast automaton gives
/// up at Unicode word boundaries in text that is not all ASCII, and what takes
/// over is slower on a whole file than line by line.
struct LineForm {
    exact: Option<regex::Regex>,
    candidates: Option<regex::Regex>,
}

/// Whether a line end comes before a line start anywhere in `expr`, read in
/// the order it is written. Side by side they swap (see `line_form`); apart,
/// inside groups (`($)^`), this regex crate may still never match the pair,
/// so such a pattern is searched line by line.
fn end_before_start(expr: &fancy_regex::Expr) -> bool {
    use fancy_regex::Expr;
    fn walk(expr: &Expr, seen_end: &mut bool) -> bool {
        match expr {
            Expr::EndLine => {
                *seen_end = true;
                false
            }
            Expr::StartLine => *seen_end,
            Expr::Concat(children) | Expr::Alt(children) => children.iter().any(|c| walk(c, seen_end)),
            Expr::Group(child) | Expr::Repeat { child, .. } => walk(child, seen_end),
            _ => false,
        }
    }
    walk(expr, &mut false)
}

fn compile_line_form(pattern: &str) -> Option<LineForm> {
    let tree = fancy_regex::Expr::parse_tree(pattern).ok()?;
    let cooked = |relaxed| {
        let mut out = String::new();
        line_form(&tree.expr, relaxed).filter(|e| !end_before_start(e)).map(|e| {
            e.to_str(&mut out, 0);
            out
        })
    };
    let exact = cooked(false);
    let relaxed = cooked(true)?;
    let candidates = if exact.as_ref() == Some(&relaxed) {
        None
    } else {
        Some(regex::Regex::new(&relaxed).ok()?)
    };
    let exact = match exact {
        Some(exact) => Some(regex::Regex::new(&exact).ok()?),
        None => None,
    };
    Some(LineForm { exact, candidates })
}

/// The start of the first match that a line of `text` from `start` (a line's
/// start) has alone.
fn find_in_lines(
    form: &LineForm,
    backtracking: &fancy_regex::Regex,
    text: &str,
    mut start: usize,
) -> Option<usize> {
    let candidates = match (&form.candidates, &form.exact) {
        (None, Some(exact)) => return exact.find_at(text, start).map(|m| m.start()),
        (Some(candidates), _) => candidates,
        (None, None) => return None,
    };
    loop {
        let at = candidates.find_at(text, start)?.start();
        let line_start = text[start..at].rfind('\n').map_or(start, |i| start + i + 1);
        let line_end = text[at..].find('\n').map_or(text.len(), |i| at + i);
        let line = &text[line_start..line_end];
        let found = match &form.exact {
            Some(exact) => exact.find(line).map(|m| m.start()),
            // A failure on one line (the step limit, or the engine giving
            // up on it) is no match there; the lines after it are still read.
            None => match catch_unwind(AssertUnwindSafe(|| backtracking.captures_from_pos(line, 0))) {
                Ok(Ok(Some(caps))) => caps.get(0).map(|m| m.start()),
                _ => None,
            },
        };
        if let Some(offset) = found {
            return Some(line_start + offset);
        }
        if line_end == text.len() {
            return None;
        }
        start = line_end + 1;
    }
}

fn compile(engine: c_int, pattern: &str) -> Result<TbRx, String> {
    let mut lines = None;
    let (engine, names): (Engine, Vec<Option<String>>) = match engine {
        TB_RX_RUST_SYNTAX => {
            let re = regex::Regex::new(pattern).map_err(|e| e.to_string())?;
            let names = re.capture_names().map(|n| n.map(str::to_owned)).collect();
            (Engine::RustSyntax(re), names)
        }
        TB_RX_BACKTRACKING | TB_RX_BACKTRACKING_LINES => {
            // The builder's default backtrack limit (1,000,000 steps) is what
            // keeps a catastrophic pattern from holding a command forever.
            let re = fancy_regex::Regex::new(pattern).map_err(|e| e.to_string())?;
            let names = re.capture_names().map(|n| n.map(str::to_owned)).collect();
            if engine == TB_RX_BACKTRACKING_LINES {
                lines = compile_line_form(pattern);
            }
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
        lines,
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

/// 1 when the pattern has a line form (see `line_form`), else 0.
#[no_mangle]
pub unsafe extern "C" fn tb_rx_has_line_form(rx: *const TbRx) -> c_int {
    (*rx).lines.is_some() as c_int
}

/// Searches `text` (valid UTF-8, checked by the caller) with the pattern's
/// line form from byte `start`: 1 with the match's start in `*found`, 0 when
/// there is none or the pattern has no line form.
#[no_mangle]
pub unsafe extern "C" fn tb_rx_line_form_find_at(
    rx: *const TbRx,
    text: *const c_char,
    len: usize,
    start: usize,
    found: *mut usize,
) -> c_int {
    let text = std::str::from_utf8_unchecked(bytes(text, len));
    let (form, backtracking) = match (&(*rx).lines, &(*rx).engine) {
        (Some(form), Engine::Backtracking(re))
            if start <= text.len() && text.is_char_boundary(start) =>
        {
            (form, re)
        }
        _ => return 0,
    };
    match catch_unwind(AssertUnwindSafe(|| {
        find_in_lines(form, backtracking, text, start)
    })) {
        Ok(Some(at)) => {
            *found = at;
            1
        }
        _ => 0,
    }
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
