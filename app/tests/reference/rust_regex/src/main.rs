//! Reads lines "PATTERN FLAGS TEXT", each field hex-encoded UTF-8, and writes
//! one line per request: "E" when the pattern does not compile, otherwise the
//! matches of `captures_iter`, each as its group spans "start end" (-1 -1 for
//! a group that took no part), matches separated by ";".

use std::io::{self, BufRead, Write};

fn unhex(s: &str) -> String {
    let bytes: Vec<u8> = (0..s.len() / 2)
        .map(|i| u8::from_str_radix(&s[2 * i..2 * i + 2], 16).expect("hex"))
        .collect();
    String::from_utf8(bytes).expect("utf-8")
}

fn main() {
    let stdin = io::stdin();
    let stdout = io::stdout();
    let mut out = stdout.lock();
    for line in stdin.lock().lines() {
        let line = line.expect("line");
        let fields: Vec<&str> = line.split(' ').collect();
        let (pattern, flags, text) = (unhex(fields[0]), unhex(fields[1]), unhex(fields[2]));
        let pattern = if flags.is_empty() { pattern } else { format!("(?{}){}", flags, pattern) };
        let re = match regex::Regex::new(&pattern) {
            Ok(re) => re,
            Err(_) => {
                writeln!(out, "E").unwrap();
                continue;
            }
        };
        let mut matches = Vec::new();
        for caps in re.captures_iter(&text) {
            let spans: Vec<String> = (0..caps.len())
                .map(|i| match caps.get(i) {
                    Some(m) => format!("{} {}", m.start(), m.end()),
                    None => "-1 -1".to_string(),
                })
                .collect();
            matches.push(spans.join(" "));
        }
        writeln!(out, "{}", matches.join(";")).unwrap();
    }
}
