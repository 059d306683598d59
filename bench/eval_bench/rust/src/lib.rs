//! `tb_bench_count`: the number of matches of `pattern` in `text` found by the
//! crate's own find-all iterator (engine 0: regex, 1: fancy-regex), or -1.

use std::os::raw::{c_char, c_int};

unsafe fn text<'a>(ptr: *const c_char, len: usize) -> Option<&'a str> {
    std::str::from_utf8(std::slice::from_raw_parts(ptr as *const u8, len)).ok()
}

#[no_mangle]
pub unsafe extern "C" fn tb_bench_count(
    engine: c_int,
    pattern: *const c_char,
    pattern_len: usize,
    subject: *const c_char,
    len: usize,
) -> i64 {
    let (pattern, subject) = match (text(pattern, pattern_len), text(subject, len)) {
        (Some(p), Some(s)) => (p, s),
        _ => return -1,
    };
    if engine == 0 {
        return match regex::Regex::new(pattern) {
            Ok(re) => re.find_iter(subject).count() as i64,
            Err(_) => -1,
        };
    }
    let re = match fancy_regex::Regex::new(pattern) {
        Ok(re) => re,
        Err(_) => return -1,
    };
    let mut n = 0;
    for m in re.find_iter(subject) {
        if m.is_err() {
            return -1;
        }
        n += 1;
    }
    n
}
