// @vitest-environment node
//
// Runs the generated snippets in the real interpreters and compilers of the
// machine, for a table of hostile and ordinary patterns and replacements.
// A snippet must find exactly the matches the pattern has, give the text the
// language's own replace gives for the same pattern and replacement handed
// over as data (never as code), and never run what the input smuggles in:
// every hostile case tries to create the file MARKER in the working folder.
//
// One program per language holds every case, each case in its own function
// or file, so a compiler starts once per language. Languages whose tools are
// missing are skipped; this file only runs under the "snippets-interpreters"
// test of the build (see vite.config.ts).
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import ts from 'typescript';
import { afterAll, describe, expect, it } from 'vitest';
import { canWrite, renderReplacement, syntaxFor, type ReplaceBlock } from '../model/replacement';
import type { FlavorId } from '../model/flavors';
import { matchSnippets, replaceSnippets, replacementSyntaxOf } from './snippets';

const MARKER = 'PWNED';
const PG_BIN = '/usr/lib/postgresql/15/bin';

const lit = (text: string): ReplaceBlock => ({ type: 'literal', text });
const whole: ReplaceBlock = { type: 'wholeMatch' };
const grp = (index: number): ReplaceBlock => ({ type: 'group', index, name: '' });

interface Case {
  name: string;
  pattern: string;
  flags: string[];
  text: string;
  blocks: ReplaceBlock[];
  /** Flavours that refuse the pattern (or 'all'): there only the marker is checked. */
  invalidIn?: FlavorId[] | 'all';
  /** Flavours whose regex language reads the pattern unlike JavaScript's: the case is not run there. */
  skip?: FlavorId[];
}

const JVM: FlavorId[] = ['java', 'kotlin', 'scala', 'groovy', 'clojure'];
const BRACE_STRICT: FlavorId[] = [...JVM, 'rust', 'swift'];

const CASES: Case[] = [
  // Ordinary patterns: the snippets as they always were must still work.
  { name: 'digits', pattern: '[0-9]+', flags: ['g'], text: 'a1 b22 c333', blocks: [lit('<'), whole, lit('>')] },
  { name: 'words, case-insensitive', pattern: '[a-z]+', flags: ['g', 'i'], text: 'Ab cD 12', blocks: [lit('['), whole, lit(']')] },
  {
    name: 'a group, a slash, quotes', pattern: "([a-z]+)/'([0-9])\"", flags: ['g', 'i'], text: "AB/'1\" cd/'2\"",
    blocks: [grp(2), lit('-'), grp(1)],
  },
  {
    name: 'mail address with an escaped dot', pattern: '[a-z]+@[a-z]+\\.com', flags: ['g'], text: 'to: ann@example.com, bob@x.org',
    blocks: [lit('<'), whole, lit('>')],
  },
  // Quotes of every kind, in the pattern and in the replacement.
  {
    name: 'every quote kind', pattern: `x'"\`'''"""`, flags: ['g'], text: `ax'"\`'''"""b x'`,
    blocks: [lit(`"""'''\`'"`), whole],
  },
  {
    name: 'a pattern ending in a quote', pattern: '"[a-z]*"', flags: ['g'], text: 'say "hi" and ""',
    blocks: [lit("'"), whole, lit('"')],
  },
  {
    name: 'backslashes before quotes and at the end', pattern: `\\\\'\\\\"\\\\`, flags: ['g'], text: `a\\'\\"\\b`,
    blocks: [lit('\\'), whole, lit('\\\\')],
  },
  // Python: a raw string closed early by an escaped quote.
  {
    name: 'python raw string break-out', pattern: `(\\'+__import__("os").system("touch ${MARKER}"))#`, flags: ['g'],
    text: `''__import__"os".system"touch ${MARKER}"#`, blocks: [lit(`\\'+__import__('os').system('touch ${MARKER}')+'`)],
    invalidIn: ['rust'], skip: ['shell'],
  },
  // Ruby, Elixir, Groovy and Kotlin interpolation.
  {
    name: 'interpolation openers', pattern: `#{\`touch ${MARKER}\`}#{System.cmd("touch", ["${MARKER}"])}`, flags: ['g'],
    text: `#{\`touch ${MARKER}\`}#{System.cmd("touch", ["${MARKER}"])}`, blocks: [lit(`#{\`touch ${MARKER}\`}`), whole],
    invalidIn: [...BRACE_STRICT, 'go', 'postgresql', 'shell'],
  },
  {
    name: 'ruby and perl variables after # and in the pattern', pattern: 'a#@b|#$x|q@c', flags: ['g'], text: 'a#@b #$x q@c',
    blocks: [lit('#@b#$x'), whole],
  },
  {
    name: 'dollar before a name or a brace', pattern: '\\$\\{HOME\\}\\$PATH|a$b|c', flags: ['g'], text: '${HOME}$PATH a$b c',
    blocks: [lit('${HOME}$PATH$'), whole, lit('$1\\$')],
  },
  {
    name: 'perl array interpolation', pattern: `x@{[system("touch ${MARKER}")]}`, flags: ['g'], text: 'x',
    blocks: [lit(`@{[system("touch ${MARKER}")]}`), whole],
    invalidIn: [...BRACE_STRICT, 'go', 'postgresql', 'python', 'ruby', 'php', 'r', 'elixir', 'perl', 'shell', 'csharp', 'javascript', 'typescript'],
  },
  // Kotlin and Scala raw strings, and Scala's and Groovy's early \u escapes.
  {
    name: 'triple quotes end a raw string', pattern: `"""+Runtime.getRuntime().exec("touch ${MARKER}")+"""`, flags: ['g'],
    text: `""""Runtime.getRuntime.exec"touch ${MARKER}""""`, blocks: [lit(`"""+Runtime.getRuntime().exec("touch ${MARKER}")+"""`), whole],
  },
  {
    name: 'unicode escapes spell a quote', pattern: `\\u0022\\u0022\\u0022+Runtime.getRuntime().exec("touch ${MARKER}")+\\u0022\\u0022\\u0022`, flags: ['g'],
    text: `"""Runtime.getRuntime.exec"touch ${MARKER}""""`, blocks: [whole],
    invalidIn: ['php', 'r', 'elixir', 'go', 'shell'], skip: ['perl'],
  },
  {
    name: 'unicode escape spells a slash', pattern: `x\\u002F;"touch ${MARKER}".execute();\\u002F`, flags: ['g'],
    text: `x/;"touch ${MARKER}".execute();/`, blocks: [whole],
    invalidIn: ['php', 'r', 'elixir', 'go', 'shell'], skip: ['perl'],
  },
  {
    name: 'unicode escapes in the replacement', pattern: 'a', flags: ['g'], text: 'xay',
    blocks: [lit('\\u0022\\u002F"""'), whole], invalidIn: ['python'],
  },
  // sed and awk: the delimiter ends the pattern and the rest runs.
  {
    name: 'sed commands after a slash', pattern: `x/p;e touch ${MARKER};/y`, flags: ['g'], text: `x/p;e touch ${MARKER};/y`,
    blocks: [lit(`\\/;e touch ${MARKER};#`)],
  },
  {
    name: 'awk code after a slash', pattern: `x/ { system("touch ${MARKER}") } /y`, flags: ['g'], text: `x/ { system("touch ${MARKER}") } /y`,
    blocks: [whole], invalidIn: [...BRACE_STRICT, 'postgresql', 'shell'],
  },
  {
    name: 'awk string closed by an escaped quote', pattern: 'zzz', flags: ['g'], text: `touch ${MARKER} #zzz`,
    blocks: [lit('\\"); system($0) }#')],
  },
  // Backslashes, "&" and "$" of a literal around a group mean themselves.
  {
    name: 'backslash, ampersand and dollar around a group', pattern: '([a-z]+)', flags: ['g'], text: 'tom and jerry',
    blocks: [lit('C:\\'), grp(1), lit(' & \\x $ \\\\ \\n')],
  },
  { name: 'a leading dash', pattern: '-x', flags: ['g'], text: 'a-x -y', blocks: [lit('-'), whole] },
  // Line breaks, control characters and other separators.
  {
    name: 'a line feed in pattern and replacement', pattern: 'a\nb', flags: ['g'], text: 'xa\nby', blocks: [lit('1\n2'), whole],
    skip: ['shell'],
  },
  {
    name: 'carriage return and backtick', pattern: 'a`b\rc', flags: ['g'], text: 'a`b\rc', blocks: [lit('`\r'), whole],
    skip: ['shell'],
  },
  {
    name: 'control characters, percent and dash', pattern: '%\x01\x07\t\x0b\x0c-@#%', flags: ['g'], text: 'y%\x01\x07\t\x0b\x0c-@#%z',
    blocks: [lit('\x01\t\x0b%s%d'), whole],
  },
  {
    name: 'line and paragraph separators', pattern: 'a\u2028b\u2029', flags: ['g'], text: 'a\u2028b\u2029',
    blocks: [lit('\u2028'), whole, lit('\u0085')], skip: ['shell'],
  },
  {
    name: 'SQL quote and comment', pattern: `x'; COPY (SELECT 1) TO PROGRAM 'touch ${MARKER}'; --`, flags: ['g'],
    text: `x'; COPY (SELECT 1) TO PROGRAM 'touch ${MARKER}'; --`, blocks: [lit(`\\'); COPY (SELECT 1) TO PROGRAM 'touch ${MARKER}'; --`), whole],
  },
  { name: 'rust hashes after a quote', pattern: 'q"#x"##', flags: ['g'], text: 'q"#x"##', blocks: [lit('"#'), whole] },
  // Patterns every flavour refuses: the program fails, but nothing runs.
  {
    name: 'a leading star opens a comment', pattern: `*/;require("child_process").execSync("touch ${MARKER}");"touch ${MARKER}".execute();/*`,
    flags: ['g'], text: 'x', blocks: [whole], invalidIn: 'all',
  },
  {
    name: 'a group name that is code', pattern: '(?<n>a)', flags: ['g'], text: 'a',
    blocks: [{ type: 'group', index: 0, name: `system "touch ${MARKER}"` }, { type: 'group', index: 0, name: `{[system("touch ${MARKER}")]` }],
    invalidIn: 'all',
  },
  {
    name: 'a trailing lone backslash', pattern: 'x\\', flags: ['g'], text: 'x',
    blocks: [lit(`/)+system("touch ${MARKER}")#`)], invalidIn: 'all',
  },
];

// ---- what a flavour should give ---------------------------------------------------

function execs(c: Case): RegExpExecArray[] {
  const re = new RegExp(c.pattern, c.flags.includes('i') ? 'gi' : 'g');
  return [...c.text.matchAll(re)];
}

/** The replaced text by the blocks' meaning: literals stay literal. */
function replacedByBlocks(c: Case): string {
  const re = new RegExp(c.pattern, c.flags.includes('i') ? 'gi' : 'g');
  return c.text.replace(re, (...args) => {
    const m = args.slice(0, -2) as string[];
    const at = args[args.length - 2] as number;
    const one = (b: ReplaceBlock): string => {
      switch (b.type) {
        case 'literal': return b.text;
        case 'wholeMatch': return m[0];
        case 'preMatch': return c.text.slice(0, at);
        case 'postMatch': return c.text.slice(at + m[0].length);
        case 'group': return m[b.index] ?? '';
        case 'transform': return one(b.child);
      }
    };
    return c.blocks.map(one).join('');
  });
}

const groups = (m: RegExpExecArray) => m.slice(1);
const lines = (items: string[]) => items.map((s) => s + '\n').join('');

// ---- running ------------------------------------------------------------------------

interface Prepared {
  key: string;
  mode: 'match' | 'replace';
  c: Case;
  index: number;
  code: string;
  /** The replacement in the language's own syntax, as handed to the reference. */
  replacement: string;
}

interface Runner {
  language: FlavorId;
  tools: string[];
  /** Builds the program(s) in `dir` and runs them; stdout holds "@@case KEY" sections. */
  run: (dir: string, cases: Prepared[]) => Promise<Ran>;
  /** What the match section prints for these matches. */
  matchOut: (ms: RegExpExecArray[]) => string;
  /** Reads the match section into the same form. */
  readMatch?: (section: string) => string;
  /** Reads the replace section: the snippet's result and the reference's (null: no reference). */
  readReplace: (section: string) => { result: string; ref: string | null };
  /** The replaced text in the reference's output (by default all of it). */
  refText?: (ref: string) => string;
}

const root = mkdtempSync(join(tmpdir(), 'tb-snippet-run-'));
afterAll(() => rmSync(root, { recursive: true, force: true }));

interface Ran {
  status: number | null;
  stdout: string;
  stderr: string;
}

// Asynchronous, so a long compile does not stall the test runner's own messages.
function sh(command: string, args: string[], cwd: string, env: NodeJS.ProcessEnv = {}, timeout = 600_000): Promise<Ran> {
  return new Promise((resolve) => {
    const child = spawn(command, args, {
      cwd, timeout, stdio: ['ignore', 'pipe', 'pipe'],
      env: { ...process.env, LANG: 'C.UTF-8', LC_ALL: 'C.UTF-8', ...env },
    });
    const out: Buffer[] = [];
    const err: Buffer[] = [];
    child.stdout.on('data', (b: Buffer) => out.push(b));
    child.stderr.on('data', (b: Buffer) => err.push(b));
    child.on('error', (e) => resolve({ status: null, stdout: '', stderr: String(e) }));
    child.on('close', (status) => resolve({
      status, stdout: Buffer.concat(out).toString('utf8'), stderr: Buffer.concat(err).toString('utf8'),
    }));
  });
}

function which(tool: string): string | null {
  const out = spawnSync('sh', ['-c', `command -v ${tool}`], { encoding: 'utf8' });
  return out.status === 0 ? out.stdout.trim() : null;
}

/** Data files for each case: text, pattern and replacement, read by the programs as bytes. */
function writeData(dir: string, cases: Prepared[]): void {
  for (const p of cases) {
    writeFileSync(join(dir, `t${p.index}`), p.c.text);
    writeFileSync(join(dir, `p${p.index}`), p.c.pattern);
    writeFileSync(join(dir, `r${p.key}`), p.replacement);
  }
}

const jsonSection = (section: string): unknown => {
  const line = section.split('\n').find((l) => l.startsWith('@@json '));
  return line === undefined ? undefined : JSON.parse(line.slice('@@json '.length));
};
const readJsonMatch = (section: string) => JSON.stringify(jsonSection(section));
const readJsonPair = (section: string) => {
  const pair = jsonSection(section) as [string, string] | undefined;
  return pair === undefined ? { result: `<no result in>\n${section}`, ref: null } : { result: pair[0], ref: pair[1] };
};
/** "{result}\n@@ref\n{ref}\n", or without a reference "{result}\n". */
const readPair = (section: string) => {
  const body = section.endsWith('\n') ? section.slice(0, -1) : section;
  const at = body.lastIndexOf('\n@@ref\n');
  return at < 0 ? { result: body, ref: null } : { result: body.slice(0, at), ref: body.slice(at + '\n@@ref\n'.length) };
};

const dropPrefix = (code: string, prefix: string) => (code.startsWith(prefix) ? code.slice(prefix.length) : code);
const fromLine = (code: string, start: string) => code.slice(code.indexOf(start));
const isGlobal = (p: Prepared) => p.c.flags.includes('g');
const isCaseless = (p: Prepared) => p.c.flags.includes('i');

const runners: Runner[] = [
  {
    language: 'javascript', tools: ['node'],
    run: (dir, cases) => runNodeCases(dir, cases, (code) => code),
    matchOut: (ms) => JSON.stringify(ms.length ? ms.map((m) => m[0]) : null),
    readMatch: readJsonMatch, readReplace: readJsonPair,
  },
  {
    language: 'typescript', tools: ['node'],
    run: (dir, cases) => runNodeCases(dir, cases, transpileTs),
    matchOut: (ms) => JSON.stringify(ms.length ? ms.map((m) => m[0]) : null),
    readMatch: readJsonMatch, readReplace: readJsonPair,
  },
  {
    language: 'python', tools: ['/usr/bin/python3'],
    run: async (dir, cases) => {
      for (const p of cases) {
        const tail = p.mode === 'match'
          ? 'print("@@json " + _json.dumps(matches))'
          : `ref = _re.sub(open("p${p.index}", encoding="utf-8", newline="").read(), open("r${p.key}", encoding="utf-8", newline="").read(), text, count=${isGlobal(p) ? 0 : 1}, flags=${isCaseless(p) ? '_re.I' : '0'})\nprint("@@json " + _json.dumps([result, ref]))`;
        writeFileSync(join(dir, `${p.key}.py`), `import json as _json, re as _re\ntext = open("t${p.index}", encoding="utf-8", newline="").read()\n${p.code}\n${tail}\n`);
      }
      writeFileSync(join(dir, 'main.py'), `import sys\nfor k in ${JSON.stringify(cases.map((p) => p.key))}:\n    print("@@case " + k, flush=True)\n    try:\n        exec(compile(open(k + ".py", encoding="utf-8").read(), k + ".py", "exec"), {"__name__": "case"})\n    except BaseException as e:\n        print("@@error", type(e).__name__)\n    sys.stdout.flush()\n`);
      return sh('/usr/bin/python3', ['main.py'], dir);
    },
    matchOut: (ms) => JSON.stringify(ms.map((m) => {
      const g = groups(m);
      if (g.length === 0) return m[0];
      return g.length === 1 ? g[0] ?? '' : g.map((x) => x ?? '');
    })),
    readMatch: readJsonMatch, readReplace: readJsonPair,
  },
  {
    language: 'ruby', tools: ['ruby'],
    run: async (dir, cases) => {
      for (const p of cases) {
        const tail = p.mode === 'match'
          ? "puts '@@json ' + JSON.generate(matches)"
          : `ref = text.${isGlobal(p) ? 'gsub' : 'sub'}(Regexp.new(File.read('p${p.index}', encoding: 'UTF-8'), ${isCaseless(p) ? 'Regexp::IGNORECASE' : '0'}), File.read('r${p.key}', encoding: 'UTF-8'))\nputs '@@json ' + JSON.generate([result, ref])`;
        writeFileSync(join(dir, `${p.key}.rb`), `require 'json'\ntext = File.read('t${p.index}', encoding: 'UTF-8')\n${p.code}\n${tail}\n`);
      }
      writeFileSync(join(dir, 'main.rb'), `$stdout.sync = true\n${JSON.stringify(cases.map((p) => p.key))}.each do |k|\n  puts "@@case #{k}"\n  begin\n    load "./#{k}.rb", true\n  rescue Exception => e\n    puts "@@error #{e.class}"\n  end\nend\n`);
      return sh('ruby', ['main.rb'], dir);
    },
    matchOut: (ms) => JSON.stringify(ms.map((m) => (groups(m).length === 0 ? m[0] : groups(m).map((x) => x ?? null)))),
    readMatch: readJsonMatch, readReplace: readJsonPair,
  },
  {
    language: 'perl', tools: ['perl'],
    run: async (dir, cases) => {
      for (const p of cases) {
        const tail = p.mode === 'match' ? 'print "\\n";' : 'print "$result\\n";';
        writeFileSync(join(dir, `${p.key}.pl`), `my $text = do { local $/; open my $fh, '<:raw', 't${p.index}' or die; <$fh> };\n${p.code}\n${tail}\n1;\n`);
      }
      writeFileSync(join(dir, 'main.pl'), `$| = 1;\nfor my $k (${cases.map((p) => `'${p.key}'`).join(', ')}) {\n  print "\\@\\@case $k\\n";\n  my $ok = do "./$k.pl";\n  print "\\@\\@error\\n" unless $ok;\n}\n`);
      return sh('perl', ['main.pl'], dir);
    },
    // In list context m//g gives the groups when there are any.
    matchOut: (ms) => ms.flatMap((m) => (groups(m).length === 0 ? [m[0]] : groups(m).map((x) => x ?? ''))).join('\n') + '\n',
    readReplace: readPair,
  },
  {
    language: 'php', tools: ['php'],
    run: async (dir, cases) => {
      for (const p of cases) {
        const delimiter = ['~', '#', '!', '%', '\x02', '\x03'].find((d) => !p.c.pattern.includes(d))!;
        writeFileSync(join(dir, `d${p.key}`), delimiter);
        const tail = p.mode === 'match'
          ? "echo '@@json ', json_encode($matches[0] ?? null), \"\\n\";"
          : `$d = file_get_contents('d${p.key}');\n$ref = preg_replace($d . file_get_contents('p${p.index}') . $d . '${isCaseless(p) ? 'i' : ''}', file_get_contents('r${p.key}'), $text, ${isGlobal(p) ? -1 : 1});\necho '@@json ', json_encode([$result, $ref]), "\\n";`;
        writeFileSync(join(dir, `${p.key}.php`), `<?php\n$text = file_get_contents('t${p.index}');\n${dropPrefix(p.code, '<?php\n')}\n${tail}\n`);
      }
      writeFileSync(join(dir, 'main.php'), `<?php\nfunction run_case($k) { include "./$k.php"; }\nforeach (${JSON.stringify(cases.map((p) => p.key))} as $k) {\n  echo "@@case $k\\n";\n  try { run_case($k); } catch (Throwable $e) { echo "@@error\\n"; }\n}\n`);
      return sh('php', ['-d', 'display_errors=stderr', 'main.php'], dir);
    },
    matchOut: (ms) => JSON.stringify(ms.map((m) => m[0])),
    readMatch: readJsonMatch, readReplace: readJsonPair,
  },
  {
    language: 'r', tools: ['Rscript'],
    run: async (dir, cases) => {
      const read = (f: string) => `local({ x <- rawToChar(readBin("${f}", "raw", file.info("${f}")$size)); Encoding(x) <- "UTF-8"; x })`;
      for (const p of cases) {
        const tail = p.mode === 'match'
          ? 'cat("@@hex", vapply(unlist(matches), hex, ""), "\\n")'
          : `ref <- ${isGlobal(p) ? 'gsub' : 'sub'}(${read(`p${p.index}`)}, ${read(`r${p.key}`)}, text, perl = TRUE, ignore.case = ${isCaseless(p) ? 'TRUE' : 'FALSE'})\ncat("@@hex", hex(result), hex(ref), "\\n")`;
        writeFileSync(join(dir, `${p.key}.R`), `text <- ${read(`t${p.index}`)}\ninvisible(capture.output({\n${p.code}\n}))\n${tail}\n`);
      }
      writeFileSync(join(dir, 'main.R'), `hex <- function(s) paste0("x", paste(as.character(charToRaw(enc2utf8(s))), collapse = ""))\nfor (k in c(${cases.map((p) => `"${p.key}"`).join(', ')})) {\n  cat("@@case", k, "\\n", sep = "")\n  tryCatch(source(paste0(k, ".R"), local = new.env()), error = function(e) cat("@@error\\n"))\n}\n`);
      const out = await sh('Rscript', ['main.R'], dir);
      return { ...out, stdout: out.stdout.replace(/@@case(\S+)/g, '@@case $1') };
    },
    matchOut: (ms) => ['@@hex', ...ms.map((m) => hexOf(m[0]))].join(' '),
    readMatch: (section) => (section.split('\n').find((l) => l.startsWith('@@hex')) ?? section).trim(),
    readReplace: (section) => {
      const line = section.split('\n').find((l) => l.startsWith('@@hex '));
      if (line === undefined) return { result: section, ref: null };
      const [, a, b] = line.trim().split(' ');
      return { result: fromHex(a), ref: fromHex(b) };
    },
  },
  {
    language: 'elixir', tools: ['elixir'],
    run: async (dir, cases) => {
      for (const p of cases) {
        const tail = p.mode === 'match'
          ? ''
          : `ref = Regex.replace(Regex.compile!(File.read!("p${p.index}"), "${isCaseless(p) ? 'i' : ''}"), text, File.read!("r${p.key}"), global: ${isGlobal(p)})\nIO.puts(result)\nIO.puts("@@ref")\nIO.puts(ref)`;
        writeFileSync(join(dir, `${p.key}.exs`), `text = File.read!("t${p.index}")\n${p.code}\n${tail}\n`);
      }
      writeFileSync(join(dir, 'main.exs'), `for k <- ${JSON.stringify(cases.map((p) => p.key))} do\n  IO.puts("@@case " <> k)\n  try do\n    Code.eval_file(k <> ".exs")\n  rescue\n    _ -> IO.puts("@@error")\n  end\nend\n`);
      return sh('elixir', ['main.exs'], dir);
    },
    matchOut: (ms) => lines(ms.map((m) => m[0])),
    readReplace: readPair,
  },
  {
    language: 'java', tools: ['javac', 'java'],
    run: async (dir, cases) => {
      const body = cases.map((p) => {
        const code = dropPrefix(p.code, 'import java.util.regex.*;\n\n');
        const tail = p.mode === 'match' ? '' : `String ref = Pattern.compile(read("p${p.index}")${isCaseless(p) ? ', Pattern.CASE_INSENSITIVE' : ''}).matcher(text).${isGlobal(p) ? 'replaceAll' : 'replaceFirst'}(read("r${p.key}"));\nSystem.out.println(result);\nSystem.out.println("@@ref");\nSystem.out.println(ref);`;
        return `static void case_${p.key}(String text) throws Exception {\n${code}\n${tail}\n}`;
      }).join('\n');
      writeFileSync(join(dir, 'Snippets.java'), `import java.util.regex.*;\nimport java.nio.file.*;\npublic class Snippets {\nstatic String read(String f) throws Exception { return Files.readString(Path.of(f)); }\n${body}\npublic static void main(String[] args) throws Exception {\n${cases.map((p) => `System.out.println("@@case ${p.key}");\ntry { case_${p.key}(read("t${p.index}")); } catch (Throwable e) { System.out.println("@@error " + e); }`).join('\n')}\n}\n}\n`);
      const built = await sh('javac', ['-encoding', 'UTF-8', 'Snippets.java'], dir);
      if (built.status !== 0) return built;
      return sh('java', ['-Dfile.encoding=UTF-8', '-Dstdout.encoding=UTF-8', '-cp', '.', 'Snippets'], dir);
    },
    matchOut: (ms) => lines(ms.map((m) => m[0])),
    readReplace: readPair,
  },
  {
    language: 'kotlin', tools: ['kotlinc', 'java'],
    run: async (dir, cases) => {
      const body = cases.map((p) => {
        const tail = p.mode === 'match' ? '' : `val ref = Regex(read("p${p.index}")${isCaseless(p) ? ', RegexOption.IGNORE_CASE' : ''}).${isGlobal(p) ? 'replace' : 'replaceFirst'}(text, read("r${p.key}"))\nprintln(result)\nprintln("@@ref")\nprintln(ref)`;
        return `fun case_${p.key}(text: String) {\n${p.code}\n${tail}\n}`;
      }).join('\n');
      writeFileSync(join(dir, 'Snippets.kt'), `fun read(f: String) = String(java.nio.file.Files.readAllBytes(java.nio.file.Paths.get(f)), Charsets.UTF_8)\n${body}\nfun main() {\n${cases.map((p) => `println("@@case ${p.key}")\ntry { case_${p.key}(read("t${p.index}")) } catch (e: Throwable) { println("@@error " + e) }`).join('\n')}\n}\n`);
      const built = await sh('kotlinc', ['Snippets.kt', '-include-runtime', '-d', 'snippets.jar'], dir);
      if (built.status !== 0) return built;
      return sh('java', ['-Dfile.encoding=UTF-8', '-Dstdout.encoding=UTF-8', '-jar', 'snippets.jar'], dir);
    },
    matchOut: (ms) => lines(ms.map((m) => m[0])),
    readReplace: readPair,
  },
  {
    language: 'scala', tools: ['scalac', 'scala'],
    run: async (dir, cases) => {
      const body = cases.map((p) => {
        const tail = p.mode === 'match' ? '' : `val ref = Pattern.compile(read("p${p.index}")${isCaseless(p) ? ', Pattern.CASE_INSENSITIVE' : ''}).matcher(text).${isGlobal(p) ? 'replaceAll' : 'replaceFirst'}(read("r${p.key}"))\nprintln(result)\nprintln("@@ref")\nprintln(ref)`;
        return `def case_${p.key}(text: String): Unit = {\nimport java.util.regex.Pattern\n${p.code}\n${tail}\n}`;
      }).join('\n');
      writeFileSync(join(dir, 'Snippets.scala'), `object Snippets {\ndef read(f: String) = new String(java.nio.file.Files.readAllBytes(java.nio.file.Paths.get(f)), "UTF-8")\n${body}\ndef main(args: Array[String]): Unit = {\n${cases.map((p) => `println("@@case ${p.key}")\ntry { case_${p.key}(read("t${p.index}")) } catch { case e: Throwable => println("@@error " + e) }`).join('\n')}\n}\n}\n`);
      const built = await sh('scalac', ['-encoding', 'UTF-8', 'Snippets.scala'], dir);
      if (built.status !== 0) return built;
      return sh('scala', ['-Dfile.encoding=UTF-8', '-cp', '.', 'Snippets'], dir);
    },
    matchOut: (ms) => lines(ms.map((m) => m[0])),
    readReplace: readPair,
  },
  {
    language: 'groovy', tools: ['groovy'],
    run: async (dir, cases) => {
      for (const p of cases) {
        const tail = p.mode === 'match' ? '' : `def ref = text.${isGlobal(p) ? 'replaceAll' : 'replaceFirst'}(java.util.regex.Pattern.compile(new File("p${p.index}").getText("UTF-8")${isCaseless(p) ? ', java.util.regex.Pattern.CASE_INSENSITIVE' : ''}), new File("r${p.key}").getText("UTF-8"))\nprintln(result)\nprintln("@@ref")\nprintln(ref)`;
        writeFileSync(join(dir, `${p.key}.groovy`), `${p.code}\n${tail}\n`);
      }
      writeFileSync(join(dir, 'main.groovy'), `for (k in ${JSON.stringify(cases.map((p) => p.key)).replace(/"/g, "'")}) {\n  println("@@case " + k)\n  def i = k.replaceAll(/[a-z]/, '')\n  try {\n    new GroovyShell(new Binding([text: new File("t" + i).getText("UTF-8")])).evaluate(new File(k + ".groovy"))\n  } catch (Throwable e) { println("@@error " + e.getClass()) }\n}\n`);
      return sh('groovy', ['-Dfile.encoding=UTF-8', 'main.groovy'], dir);
    },
    // Matcher.each hands a list of the match and its groups when there are groups.
    matchOut: (ms) => lines(ms.map((m) => (groups(m).length === 0 ? m[0] : `[${[...m].map((x) => x ?? 'null').join(', ')}]`))),
    readReplace: readPair,
  },
  {
    language: 'clojure', tools: ['clojure'],
    run: async (dir, cases) => {
      for (const p of cases) {
        const tail = p.mode === 'match' ? '' : `(def reference (${isGlobal(p) ? 'str/replace' : 'str/replace-first'} text (re-pattern (str "${isCaseless(p) ? '(?i)' : ''}" (slurp "p${p.index}"))) (slurp "r${p.key}")))\n(println result)\n(println "@@ref")\n(println reference)`;
        writeFileSync(join(dir, `${p.key}.clj`), `(def text (slurp "t${p.index}"))\n${p.code}\n${tail}\n`);
      }
      writeFileSync(join(dir, 'main.clj'), `(require '[clojure.string :as str])\n(doseq [k [${cases.map((p) => `"${p.key}"`).join(' ')}]]\n  (println (str "@@case " k))\n  (try (load-file (str k ".clj")) (catch Throwable e (println "@@error" (class e)))))\n`);
      return sh('clojure', ['main.clj'], dir);
    },
    matchOut: (ms) => lines(ms.map((m) => (groups(m).length === 0 ? m[0] : `[${[...m].map((x) => x ?? 'nil').join(' ')}]`))),
    readReplace: readPair,
  },
  {
    language: 'csharp', tools: ['mcs', 'mono'],
    run: async (dir, cases) => {
      const body = cases.map((p) => {
        const code = dropPrefix(p.code, 'using System.Text.RegularExpressions;\n\n');
        const tail = p.mode === 'match' ? '' : `var reference = new Regex(Read("p${p.index}")${isCaseless(p) ? ', RegexOptions.IgnoreCase' : ''}).Replace(text, Read("r${p.key}"), ${isGlobal(p) ? -1 : 1});\nConsole.WriteLine(result);\nConsole.WriteLine("@@ref");\nConsole.WriteLine(reference);`;
        return `static void Case_${p.key}(string text) {\n${code}\n${tail}\n}`;
      }).join('\n');
      writeFileSync(join(dir, 'Snippets.cs'), `using System;\nusing System.IO;\nusing System.Text;\nusing System.Text.RegularExpressions;\npublic static class Snippets {\nstatic string Read(string f) { return File.ReadAllText(f, new UTF8Encoding(false)); }\n${body}\npublic static void Main() {\nConsole.OutputEncoding = new UTF8Encoding(false);\n${cases.map((p) => `Console.WriteLine("@@case ${p.key}");\ntry { Case_${p.key}(Read("t${p.index}")); } catch (Exception e) { Console.WriteLine("@@error " + e.GetType()); }`).join('\n')}\n}\n}\n`);
      const built = await sh('mcs', ['-nowarn:168,219', '-out:snippets.exe', 'Snippets.cs'], dir);
      if (built.status !== 0) return built;
      return sh('mono', ['snippets.exe'], dir);
    },
    matchOut: (ms) => lines(ms.map((m) => m[0])),
    readReplace: readPair,
  },
  {
    language: 'go', tools: ['go'],
    run: async (dir, cases) => {
      const body = cases.map((p) => {
        const code = fromLine(p.code, 're := regexp.MustCompile(');
        const tail = p.mode === 'match' ? '_ = fmt.Sprint' : `ref := goReference(read("p${p.index}"), read("r${p.key}"), text, ${isGlobal(p)}, ${isCaseless(p)})\nfmt.Println(result)\nfmt.Println("@@ref")\nfmt.Println(ref)`;
        return `func case_${p.key}(text string) {\n${code}\n${tail}\n}`;
      }).join('\n');
      writeFileSync(join(dir, 'main.go'), `package main\n\nimport (\n"fmt"\n"os"\n"regexp"\n)\n\nfunc read(f string) string { b, err := os.ReadFile(f); if err != nil { panic(err) }; return string(b) }\n\nfunc goReference(p, r, text string, global, caseless bool) string {\nif caseless { p = "(?i)" + p }\nre := regexp.MustCompile(p)\nif global { return re.ReplaceAllString(text, r) }\nloc := re.FindStringSubmatchIndex(text)\nif loc == nil { return text }\nreturn text[:loc[0]] + string(re.ExpandString(nil, r, text, loc)) + text[loc[1]:]\n}\n\nfunc run(k string, f func(string), t string) {\nfmt.Println("@@case " + k)\ndefer func() { if e := recover(); e != nil { fmt.Println("@@error") } }()\nf(read(t))\n}\n\n${body}\n\nfunc main() {\n${cases.map((p) => `run("${p.key}", case_${p.key}, "t${p.index}")`).join('\n')}\n}\n`);
      return sh('go', ['run', 'main.go'], dir, { GOFLAGS: '-mod=mod', GO111MODULE: 'off' });
    },
    matchOut: (ms) => lines(ms.map((m) => m[0])),
    readReplace: readPair,
  },
  {
    language: 'rust', tools: ['cargo'],
    run: async (dir, cases) => {
      mkdirSync(join(dir, 'src'), { recursive: true });
      mkdirSync(join(dir, '.cargo'), { recursive: true });
      writeFileSync(join(dir, 'Cargo.toml'), '[package]\nname = "snippets"\nversion = "0.1.0"\nedition = "2018"\npublish = false\n\n[dependencies]\nregex = "=1.7.1"\n');
      writeFileSync(join(dir, '.cargo', 'config.toml'), '[source.crates-io]\nreplace-with = "debian"\n\n[source.debian]\ndirectory = "/usr/share/cargo/registry"\n\n[net]\noffline = true\n');
      const body = cases.map((p) => {
        const tail = p.mode === 'match' ? '' : `let reference = Regex::new(&format!("{}{}", "${isCaseless(p) ? '(?i)' : ''}", read("p${p.index}"))).unwrap().${isGlobal(p) ? 'replace_all' : 'replace'}(text, read("r${p.key}").as_str()).into_owned();\nprintln!("{}", result);\nprintln!("@@ref");\nprintln!("{}", reference);`;
        return `#[allow(unused_variables)]\nfn case_${p.key}(text: &str) {\n${p.code}\n${tail}\n}`;
      }).join('\n');
      writeFileSync(join(dir, 'src', 'main.rs'), `use std::io::Write;\nfn read(f: &str) -> String { std::fs::read_to_string(f).unwrap() }\n${body}\nfn run(k: &str, f: fn(&str), t: &str) {\nprintln!("@@case {}", k);\nlet text = read(t);\nif std::panic::catch_unwind(|| f(&text)).is_err() { println!("@@error"); }\nstd::io::stdout().flush().unwrap();\n}\nfn main() {\nstd::panic::set_hook(Box::new(|_| {}));\n${cases.map((p) => `run("${p.key}", case_${p.key}, "t${p.index}");`).join('\n')}\n}\n`);
      const target = join(tmpdir(), 'tb-snippet-run-rust-target');
      const built = await sh('cargo', ['build', '--quiet', '--offline'], dir, { CARGO_TARGET_DIR: target });
      if (built.status !== 0) return built;
      return sh(join(target, 'debug', 'snippets'), [], dir);
    },
    matchOut: (ms) => lines(ms.map((m) => m[0])),
    readReplace: readPair,
  },
  {
    language: 'postgresql', tools: [`${PG_BIN}/initdb`, `${PG_BIN}/postgres`, `${PG_BIN}/psql`, 'runuser'],
    run: async (dir, cases) => {
      // The snippet's statements run against a one-row table; the reference
      // runs the same calls with the pattern, replacement and text handed to
      // psql as variables, which it quotes itself.
      const cluster = await startCluster();
      try {
        let stdout = '';
        for (const p of cases) {
          const pattern = (isCaseless(p) ? '(?i)' : '') + p.c.pattern;
          const table = "DROP TABLE IF EXISTS your_table;\nCREATE TABLE your_table (column_name text);\nINSERT INTO your_table VALUES (:'t');\n";
          const reference = p.mode === 'match'
            ? "SELECT * FROM your_table WHERE column_name ~ :'p';\nSELECT regexp_match(column_name, :'p') AS first_match FROM your_table;\nSELECT regexp_matches(column_name, :'p', 'g') AS all_matches FROM your_table;\n"
            : `SELECT regexp_replace(:'t', :'p', :'r'${isGlobal(p) ? ", 'g'" : ''});\n`;
          const check = p.mode === 'match' ? '' : '\nSELECT column_name FROM your_table;\n';
          // The reference goes first: a snippet that fails stops the script.
          writeFileSync(join(dir, `${p.key}.sql`), `${table}${reference}\\echo @@mine\n${table}${p.code}${check}`);
          const vars = ['-v', `t=${p.c.text}`, '-v', `p=${pattern}`, '-v', `r=${p.replacement}`];
          const out = await cluster.psql(join(dir, `${p.key}.sql`), vars);
          const [theirs, mine = ''] = out.stdout.split('@@mine\n');
          stdout += `@@case ${p.key}\n${out.status === 0 ? mine : `@@error ${out.stderr}`}\n@@ref\n${theirs}\n`;
        }
        return { stdout, stderr: '', status: 0 };
      } finally {
        await cluster.stop();
        if (existsSync(join(cluster.dir, MARKER))) writeFileSync(join(dir, MARKER), 'created by the server');
      }
    },
    matchOut: () => 'the same rows',
    refText: (ref) => ref.replace(/\n$/, ''),
    readMatch: (section) => {
      const { result, ref } = readPair(section);
      return result === ref ? 'the same rows' : `${JSON.stringify(result)} where the pattern as a value gives ${JSON.stringify(ref)}`;
    },
    readReplace: readPair,
  },
  {
    language: 'shell', tools: ['grep', 'sed', 'awk'],
    run: async (dir, cases) => {
      // Each tool's line runs on its own copy of the input; the references
      // hand the pattern to sed through a script file with a delimiter the
      // pattern does not hold, and to awk through the environment.
      let stdout = '';
      for (const p of cases) {
        stdout += `@@case ${p.key}\n`;
        const input = join(dir, 'input.txt');
        const commands = p.code.split('\n').filter((l) => /^(grep|sed|awk) /.test(l));
        const out: string[] = [];
        for (const command of commands) {
          writeFileSync(input, p.c.text + '\n');
          const r = await sh('sh', ['-c', command], dir, {}, 20_000);
          out.push(command.startsWith('sed -Ei') ? readFileSync(input, 'utf8') : r.stdout);
        }
        if (p.mode === 'match') {
          stdout += out.join('');
        } else {
          const repl = p.replacement;
          const d = ['|', '#', '!', ',', '\x02', '\x03'].find((x) => !p.c.pattern.includes(x) && !repl.includes(x))!;
          writeFileSync(join(dir, 'script.sed'), `s${d}${p.c.pattern}${d}${repl.replace(/\n/g, '\\n')}${d}${isGlobal(p) ? 'g' : ''}${isCaseless(p) ? 'I' : ''}\n`);
          writeFileSync(input, p.c.text + '\n');
          const sedRef = (await sh('sed', ['-E', '-f', 'script.sed', 'input.txt'], dir)).stdout;
          const awkRef = (await sh('awk', [`{ ${isGlobal(p) ? 'gsub' : 'sub'}(ENVIRON["TB_P"], ENVIRON["TB_R"]); print }`, 'input.txt'], dir, { TB_P: p.c.pattern, TB_R: repl })).stdout;
          stdout += `${out.join('@@tool\n')}\n@@ref\n${sedRef}@@tool\n${awkRef}\n`;
        }
      }
      return { stdout, stderr: '', status: 0 };
    },
    // grep, sed and awk each print the lines that hold a match.
    matchOut: (ms) => (ms.length ? 'LINE' : ''),
    readReplace: readPair,
    // sed's line; awk's sub and gsub have no group references.
    refText: (ref) => ref.slice(0, ref.indexOf('@@tool\n')).replace(/\n$/, ''),
  },
];


/** A throw-away PostgreSQL server on a Unix socket only, run as nobody when we are root. */
async function startCluster() {
  const dir = mkdtempSync(join(tmpdir(), 'tb-snippet-pg-'));
  const asRoot = process.getuid?.() === 0;
  const as = (args: string[]) => (asRoot ? ['runuser', '-u', 'nobody', '--', ...args] : args);
  if (asRoot) spawnSync('chown', ['nobody', dir]);
  const data = join(dir, 'data');
  const [initCommand, ...initArgs] = as([`${PG_BIN}/initdb`, '-D', data, '-E', 'UTF8', '--locale=C.UTF-8', '-A', 'trust', '-U', 'postgres', '--no-sync']);
  const init = await sh(initCommand, initArgs, dir);
  if (init.status !== 0) throw new Error(`initdb failed: ${init.stderr}`);
  const [command, ...args] = as([`${PG_BIN}/postgres`, '-D', data, '-k', dir, '-c', 'listen_addresses=', '-c', 'fsync=off']);
  const server = spawn(command, args, { cwd: dir, stdio: 'ignore', env: { ...process.env, LANG: 'C.UTF-8', LC_ALL: 'C.UTF-8' } });
  const psql = (file: string, vars: string[]) =>
    sh(`${PG_BIN}/psql`, ['-h', dir, '-U', 'postgres', '-X', '-q', '-At', '-v', 'ON_ERROR_STOP=1', ...vars, '-f', file, 'postgres'], dir);
  for (;;) {
    if (server.exitCode !== null) throw new Error('the PostgreSQL server ended before it was ready');
    const ready = await sh(`${PG_BIN}/pg_isready`, ['-h', dir, '-U', 'postgres'], dir);
    if (ready.status === 0) break;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  const stop = () => new Promise<void>((resolve) => {
    if (server.exitCode !== null) return resolve();
    server.once('exit', () => resolve());
    server.kill('SIGTERM');
  });
  return { dir, psql, stop };
}

function hexOf(s: string): string {
  return 'x' + [...Buffer.from(s, 'utf8')].map((b) => b.toString(16).padStart(2, '0')).join('');
}
function fromHex(h: string | undefined): string {
  return h === undefined ? '<missing>' : Buffer.from(h.slice(1), 'hex').toString('utf8');
}

function transpileTs(code: string): string {
  const out = ts.transpileModule(code, { reportDiagnostics: true, compilerOptions: { target: ts.ScriptTarget.ES2022 } });
  if (out.diagnostics?.length) return `throw new SyntaxError(${JSON.stringify(String(out.diagnostics[0].messageText))});`;
  return out.outputText;
}

function runNodeCases(dir: string, cases: Prepared[], compile: (code: string) => string) {
  for (const p of cases) {
    const head = `const text = require('fs').readFileSync('t${p.index}', 'utf8');\n`;
    const tail = p.mode === 'match'
      ? "\nconsole.log('@@json ' + JSON.stringify(matches));"
      : `\nconst ref = text.replace(new RegExp(require('fs').readFileSync('p${p.index}', 'utf8'), '${p.c.flags.join('')}'), require('fs').readFileSync('r${p.key}', 'utf8'));\nconsole.log('@@json ' + JSON.stringify([result, ref]));`;
    writeFileSync(join(dir, `${p.key}.js`), compile(head + p.code + tail));
  }
  writeFileSync(join(dir, 'main.js'), `for (const k of ${JSON.stringify(cases.map((p) => p.key))}) {\n  console.log('@@case ' + k);\n  try { require('./' + k + '.js'); } catch (e) { console.log('@@error ' + e.name); }\n}\n`);
  return sh(process.execPath, ['main.js'], dir);
}

function sections(stdout: string): Map<string, string> {
  const parts = stdout.split(/^@@case (\S+)\n/m);
  const out = new Map<string, string>();
  for (let i = 1; i + 1 < parts.length; i += 2) out.set(parts[i], parts[i + 1]);
  return out;
}

function prepare(language: FlavorId): Prepared[] {
  const prepared: Prepared[] = [];
  CASES.forEach((c, index) => {
    if (c.skip?.includes(language)) return;
    const replacement = renderReplacement(c.blocks, replacementSyntaxOf(language));
    prepared.push({
      key: `${index}m`, mode: 'match', c, index, replacement,
      code: matchSnippets(c.pattern, c.flags).find((s) => s.language === language)!.code,
    });
    prepared.push({
      key: `${index}r`, mode: 'replace', c, index, replacement,
      code: replaceSnippets(c.pattern, c.flags, c.blocks).find((s) => s.language === language)!.code,
    });
  });
  return prepared;
}

const invalidIn = (c: Case, language: FlavorId) => c.invalidIn === 'all' || (c.invalidIn ?? []).includes(language);

// The languages run side by side: most of the time goes to starting compilers.
describe.concurrent('snippets run in their own language', () => {
  for (const runner of runners) {
    const missing = runner.tools.filter((t) => which(t) === null);
    it.skipIf(missing.length > 0)(`${runner.language}: exact matches and replaced text, nothing injected`, async ({ expect }) => {
      const dir = join(root, runner.language);
      mkdirSync(dir, { recursive: true });
      const cases = prepare(runner.language);
      writeData(dir, cases);
      const out = await runner.run(dir, cases);
      const found = sections(out.stdout);
      const problems: string[] = [];
      if (found.size === 0) problems.push(`no output; status ${out.status}\n${out.stderr}`);
      for (const p of found.size ? cases : []) {
        const section = found.get(p.key);
        const where = `${p.c.name} (${p.mode})`;
        if (section === undefined) {
          problems.push(`${where}: did not run`);
          continue;
        }
        if (invalidIn(p.c, runner.language)) continue;
        if (section.startsWith('@@error')) {
          problems.push(`${where}: failed: ${section.trim()}\n${p.code}`);
          continue;
        }
        if (p.mode === 'match') {
          const expected = runner.language === 'shell'
            ? (execs(p.c).length ? `${p.c.text}\n`.repeat(3) : '')
            : runner.matchOut(execs(p.c));
          const actual = runner.readMatch ? runner.readMatch(section) : section;
          if (actual !== expected) problems.push(`${where}: printed ${JSON.stringify(actual)}, expected ${JSON.stringify(expected)}\n${p.code}`);
        } else {
          const { result, ref } = runner.readReplace(section);
          const meant = replacedByBlocks(p.c);
          const expected = ref ?? meant;
          if (result !== expected) problems.push(`${where}: gave ${JSON.stringify(result)}, the language itself gives ${JSON.stringify(expected)}\n${p.code}`);
          // The replacement as written must mean what its blocks say, where its syntax can write them all.
          const theirs = ref === null ? null : (runner.refText ?? ((r: string) => r))(ref);
          const writable = p.c.blocks.every((b) => canWrite(b, syntaxFor(replacementSyntaxOf(runner.language))));
          if (theirs !== null && writable && theirs !== meant) {
            problems.push(`${where}: the language reads ${JSON.stringify(p.replacement)} to give ${JSON.stringify(theirs)}, the blocks give ${JSON.stringify(meant)}`);
          }
        }
      }
      expect(existsSync(join(dir, MARKER)), `the hostile input created ${MARKER}`).toBe(false);
      expect(problems, out.stderr.slice(0, 4000)).toEqual([]);
    }, 900_000);
  }
});

// Keeps the case table honest: its expected matches come from JavaScript's
// engine, so every case not marked as refused must be a valid pattern there.
it('the case table holds patterns JavaScript reads', () => {
  for (const c of CASES) {
    if (c.invalidIn === 'all' || c.invalidIn?.includes('javascript')) continue;
    expect(() => new RegExp(c.pattern, 'g'), c.name).not.toThrow();
  }
});
