// Parser and generator speed against the page engine's own compile of the
// same text, measured side by side in one Node run. Run by hand, bundled so
// module indirections of a dev loader do not weigh on the hot path:
//   node_modules/.bin/esbuild bench/parser.ts --bundle --platform=node \
//     --format=esm --outfile=/tmp/bench-parser.mjs && node /tmp/bench-parser.mjs
// (`npx vite-node bench/parser.ts` also works, about twice as slow on the
// deep nesting.)
import { generateBody } from '../src/model/generator';
import { normaliseTree } from '../src/model/normalise';
import { parsePattern } from '../src/model/parser';

function timeIt(fn: () => void, minMs = 300): number {
  fn();
  let runs = 0;
  const t0 = performance.now();
  let elapsed = 0;
  while (elapsed < minMs) {
    fn();
    runs++;
    elapsed = performance.now() - t0;
  }
  return elapsed / runs;
}

/** A valid pattern of exactly `length` characters built from common constructs. */
function wide(length: number): string {
  const pieces = ['(?:ab|cd)+', '[a-z0-9_]*', '\\d{2,4}', '(x)\\1', '(?=q)', 'lit', '\\.', '\\p{L}', '.?', '(?<!y)'];
  let out = '';
  for (let i = 0; out.length + pieces[i % pieces.length].length <= length; i++) out += pieces[i % pieces.length];
  return out.padEnd(length, 'z');
}

const cases: [string, string][] = [
  ['100,000-char pattern', wide(100000)],
  ['1,000-level nesting', '('.repeat(1000) + 'a' + ')'.repeat(1000)],
];

for (const [name, text] of cases) {
  new RegExp(text, 'u');
  const kb = text.length / 1024;
  const ours = timeIt(() => {
    const m = parsePattern(text);
    normaliseTree(m.body);
    generateBody(m);
  });
  const engine = timeIt(() => {
    // A fresh source each time so the engine cannot hand back a cached parse.
    // (Only construction, which parses the text: compiling a 1,000-level
    // nesting for matching overflows the engine's own stack.)
    new RegExp(text + '|' + Math.random().toString(36).slice(2, 6), 'u');
  });
  console.log(
    `${name}: ${text.length} chars; parse+normalise+generate ${(ours / kb).toFixed(3)} ms/KB; ` +
      `RegExp ${(engine / kb).toFixed(3)} ms/KB; ratio ${(ours / engine).toFixed(1)}`,
  );
}
