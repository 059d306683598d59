// JavaScript's own answers for the comparison tests of the JavaScript-semantics
// engine. Reads lines "PATTERN FLAGS TEXT", each field hex-encoded UTF-8, and
// writes one line per request: "E" when the pattern does not compile,
// otherwise the matches of String.prototype.matchAll, each as its group spans
// in UTF-8 bytes "start end" (-1 -1 for a group that took no part), matches
// separated by ";".
"use strict";
const readline = require("readline");

const unhex = (h) => Buffer.from(h, "hex").toString("utf8");
const bytesBefore = (s, units) => Buffer.byteLength(s.slice(0, units), "utf8");

const rl = readline.createInterface({ input: process.stdin });
const out = [];
rl.on("line", (line) => {
  const [p, f, t] = line.split(" ").map(unhex);
  let re;
  try {
    re = new RegExp(p, f.replace(/y/g, "") + "gd");
  } catch (e) {
    out.push("E");
    return;
  }
  const matches = [];
  for (const m of t.matchAll(re)) {
    matches.push(
      m.indices
        .map((s) => (s === undefined ? "-1 -1" : `${bytesBefore(t, s[0])} ${bytesBefore(t, s[1])}`))
        .join(" "),
    );
  }
  out.push(matches.join(";"));
});
rl.on("close", () => process.stdout.write(out.map((l) => l + "\n").join("")));
