import { spawnSync } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { FLAVOR_ORDER, type FlavorId } from '../model/flavors';
import type { ReplaceBlock } from '../model/replacement';
import { matchSnippets, replaceSnippets, rustRawString, slashEscaped } from './snippets';

const code = (language: FlavorId, pattern: string, flags: string[]) =>
  matchSnippets(pattern, flags).find((s) => s.language === language)!.code;
const replaceCode = (language: FlavorId, pattern: string, flags: string[], blocks: ReplaceBlock[]) =>
  replaceSnippets(pattern, flags, blocks).find((s) => s.language === language)!.code;
const lit = (text: string): ReplaceBlock => ({ type: 'literal', text });
const grp = (index: number): ReplaceBlock => ({ type: 'group', index, name: '' });

describe('snippet lines per language', () => {
  const cases: [name: string, language: FlavorId, pattern: string, flags: string[], line: string][] = [
    ['javascript escapes a bare slash', 'javascript', 'a/b', ['g'], 'const regex = /a\\/b/g;'],
    ['javascript keeps an escaped slash', 'javascript', 'a\\/b', ['g'], 'const regex = /a\\/b/g;'],
    ['typescript types the regex', 'typescript', 'a', ['g', 'i'], 'const regex: RegExp = /a/gi;'],
    ['python maps i with a blank before the comma', 'python', '\\d', ['g', 'i'], "pattern = re.compile(r'\\d' , re.IGNORECASE)"],
    ['python findall with g', 'python', 'a', ['g'], 'matches = pattern.findall(text)'],
    ['python search without g', 'python', 'a', [], 'matches = pattern.search(text)'],
    ['python escapes only the quote', 'python', "it's", [], "pattern = re.compile(r'it\\'s' )"],
    ['java double-quotes and maps options', 'java', '\\d"', ['i', 'm'],
      'Pattern pattern = Pattern.compile("\\\\d\\"", Pattern.CASE_INSENSITIVE | Pattern.MULTILINE);'],
    ['csharp verbatim string doubles quotes', 'csharp', 'a"b', ['s'], 'var regex = new Regex(@"a""b", RegexOptions.Singleline);'],
    ['php single quotes after slash escaping', 'php', "a/b'\\d", ['i', 'u'], "$pattern = '/a\\\\/b\\'\\\\d/i';"],
    ['go inline flags', 'go', 'a', ['i', 's', 'U'], 're := regexp.MustCompile(`(?is)a`)'],
    ['go backtick closes and reopens the raw string', 'go', 'a`b', [], 're := regexp.MustCompile(`a`+"`"+`b`)'],
    ['rust plain raw string', 'rust', 'a', ['x'], 'let re = Regex::new(r"(?x)a").unwrap();'],
    ['rust one hash for a quote', 'rust', 'a"b', [], 'let re = Regex::new(r#"a"b"#).unwrap();'],
    ['rust two hashes for quote-hash', 'rust', 'a"#b', [], 'let re = Regex::new(r##"a"#b"##).unwrap();'],
    ['swift options list', 'swift', 'a', ['i', 'x'],
      'let regex = try! NSRegularExpression(pattern: pattern, options: [.caseInsensitive, .allowCommentsAndWhitespace])'],
    ['kotlin setOf options', 'kotlin', 'a', ['i', 's', 'x'],
      'val regex = Regex("""a""", setOf(RegexOption.IGNORE_CASE, RegexOption.DOT_MATCHES_ALL))'],
    ['kotlin keeps a dollar before a name literal', 'kotlin', '$ab', [], 'val regex = Regex("""${\'$\'}ab""")'],
    ['ruby letters among i m x', 'ruby', 'a/b', ['g', 'i', 's', 'm'], 'regex = /a\\/b/im'],
    ['postgresql inline flags and doubled quote', 'postgresql', "it's", ['i', 'n', 'g'], "WHERE column_name ~ '(?in)it''s';"],
    ['mysql doubles quotes, no flag argument without flags', 'mysql', "it's", ['g', 's'],
      "SELECT REGEXP_LIKE(column_name, 'it''s') AS matched"],
    ['mysql doubles backslashes for its string literals', 'mysql', '\\d', ['i'],
      "SELECT REGEXP_LIKE(column_name, '\\\\d', 'i') AS matched"],
    ['mysql match type goes after position and occurrence', 'mysql', 'a', ['c'],
      "SELECT REGEXP_SUBSTR(column_name, 'a', 1, 1, 'c') AS first_match"],
    ['shell grep with -i', 'shell', "it's", ['i'], "grep -E -i 'it'\\''s' input.txt"],
    ['shell sed with I', 'shell', 'a', ['i'], "sed -nE '/a/Ip' input.txt"],
    ['r inline m s and ignore.case', 'r', '\\d', ['m', 's', 'i'], 'pattern <- "(?ms)\\\\d"'],
    ['dart raw string and options', 'dart', '\\d', ['i', 'u', 'g'], "final regex = RegExp(r'\\d', caseSensitive: false, unicode: true);"],
    ['dart switches quotes for a single quote', 'dart', "it's", [], 'final regex = RegExp(r"it\'s");'],
    ['scala raw interpolator with a plain dollar', 'scala', 'a$', ['i'],
      'val pattern = Pattern.compile(raw"""a$$""", Pattern.CASE_INSENSITIVE)'],
    ['perl letters among g i m s x', 'perl', 'a/b', ['g', 'i', 'u'], 'my @matches = ($text =~ /a\\/b/gi);'],
    ['elixir compile with letters', 'elixir', '\\d"', ['i', 'u'], 'regex = Regex.compile!("\\\\d\\"", "i")'],
    ['groovy case-insensitive compile', 'groovy', 'a/b', ['i'], 'Pattern pattern = Pattern.compile(/a\\/b/, Pattern.CASE_INSENSITIVE)'],
    ['groovy slashy pattern', 'groovy', 'a', [], 'Pattern pattern = ~/a/'],
    ['clojure escapes bare quotes only', 'clojure', 'a"b\\"c', ['i'], '(def regex #"(?i)a\\"b\\"c")'],
  ];
  it.each(cases)('%s', (_name, language, pattern, flags, line) => {
    expect(code(language, pattern, flags).split('\n')).toContain(line);
  });

  it('every language has a snippet in flavour order, labelled, without holes', () => {
    const match = matchSnippets('(\\w+)', ['g']);
    const replace = replaceSnippets('(\\w+)', ['g'], [grp(1)]);
    expect(match.map((s) => s.language)).toEqual([...FLAVOR_ORDER]);
    expect(replace.map((s) => s.language)).toEqual([...FLAVOR_ORDER]);
    expect(match.find((s) => s.language === 'shell')!.label).toBe('Shell (grep/sed/awk)');
    expect(replace.find((s) => s.language === 'shell')!.label).toBe('Shell (sed/awk)');
    for (const s of [...match, ...replace]) expect(s.code).not.toMatch(/undefined|\[object/);
  });

  it('the whole JavaScript and Python match snippets', () => {
    expect(code('javascript', 'a', ['g'])).toBe('const regex = /a/g;\nconst matches = text.match(regex);');
    expect(code('python', 'a', [])).toBe("import re\n\npattern = re.compile(r'a' )\nmatches = pattern.search(text)");
  });
});

describe('replace snippets', () => {
  const blocks = [grp(1), lit('-')];
  const cases: [name: string, language: FlavorId, flags: string[], line: string][] = [
    ['python count=1 without g', 'python', ['i'], "result = re.sub(r'(a)', r'\\1-', text, count=1, flags=re.IGNORECASE)"],
    ['csharp count 1 without g', 'csharp', [], 'var result = regex.Replace(text, "$1-", 1);'],
    ['go global replace', 'go', ['g'], 'result := re.ReplaceAllString(text, `${1}-`)'],
    ['go first match only through ExpandString', 'go', [],
      '    result = text[:loc[0]] + string(re.ExpandString(nil, `${1}-`, text, loc)) + text[loc[1]:]'],
    ['php escapes dollars in double quotes', 'php', [], '$result = preg_replace($pattern, "\\$1-", $text);'],
    ['mysql tail with letters and without g', 'mysql', ['i'], "SET column_name = REGEXP_REPLACE(column_name, '(a)', '$1-', 1, 1, 'i');"],
    ['postgresql g argument', 'postgresql', ['g'], "SET column_name = regexp_replace(column_name, '(a)', '\\1-', 'g');"],
    ['shell sed with g and I', 'shell', ['g', 'i'], "sed -Ei 's/(a)/\\1-/gI' input.txt"],
    ['shell awk sub without g', 'shell', [], 'awk \'{ sub(/(a)/, "\\1-"); print }\' input.txt'],
    ['ruby sub without g', 'ruby', [], "result = text.sub(/(a)/, '\\\\1-')"],
    ['perl keeps group references', 'perl', ['g'], '(my $result = $text) =~ s/(a)/$1-/g;'],
    ['elixir global false without g', 'elixir', [], 'result = Regex.replace(regex, text, "\\\\g{1}-", global: false)'],
    ['scala replaceFirst on the matcher', 'scala', [], 'val result = pattern.matcher(text).replaceFirst("$1-")'],
    ['kotlin escapes the template dollar', 'kotlin', ['g'], 'val result = regex.replace(text, "\\$1-")'],
    ['clojure replace-first without g', 'clojure', [], '(def result (str/replace-first text regex "$1-"))'],
  ];
  it.each(cases)('%s', (_name, language, flags, line) => {
    expect(replaceCode(language, '(a)', flags, blocks).split('\n')).toContain(line);
  });

  it('helpers: slash escaping and Rust raw strings', () => {
    expect(slashEscaped('a/b\\/c\\\\/')).toBe('a\\/b\\/c\\\\\\/');
    expect(rustRawString('"##"#')).toBe('r###""##"#"###');
  });
});

// Where the language is installed, run the snippets and check what they
// print: this catches quoting that the target language reads differently.
const PATTERN = "([a-z]+)/'(\\d)\"";
const FLAGS = ['g', 'i'];
const TEXT = "AB/'1\" cd/'2\"";
const BLOCKS: ReplaceBlock[] = [grp(2), lit('-$-'), grp(1)];
const EXPECTED = '1-$-AB 2-$-cd';

interface Runner {
  language: FlavorId;
  command: string;
  args: (file: string) => string[];
  ext: string;
  wrap: (snippet: string, print: 'matches' | 'result') => string;
}

const runners: Runner[] = [
  {
    language: 'javascript', command: 'node', args: (f) => [f], ext: '.js',
    wrap: (s, v) => `const text = process.env.TB_TEXT;\n${s}\nconsole.log(${v === 'matches' ? 'JSON.stringify(matches)' : v});`,
  },
  {
    language: 'python', command: 'python3', args: (f) => [f], ext: '.py',
    wrap: (s, v) => `import os\ntext = os.environ['TB_TEXT']\n${s}\nprint(${v})`,
  },
  {
    language: 'ruby', command: 'ruby', args: (f) => [f], ext: '.rb',
    wrap: (s, v) => `text = ENV['TB_TEXT']\n${s}\n${v === 'result' ? 'puts result' : ''}`,
  },
  {
    language: 'perl', command: 'perl', args: (f) => [f], ext: '.pl',
    wrap: (s, v) => `my $text = $ENV{TB_TEXT};\n${s}\n${v === 'result' ? 'print $result;' : ''}`,
  },
  {
    language: 'php', command: 'php', args: (f) => [f], ext: '.php',
    wrap: (s, v) => s.replace('<?php\n', "<?php\n$text = getenv('TB_TEXT');\n") + (v === 'result' ? '\necho $result;' : ''),
  },
  {
    language: 'r', command: 'Rscript', args: (f) => [f], ext: '.R',
    wrap: (s) => `text <- Sys.getenv("TB_TEXT")\n${s}`,
  },
];

const dir = mkdtempSync(join(tmpdir(), 'tb-snippets-'));
function available(command: string): boolean {
  return spawnSync('sh', ['-c', `command -v ${command}`]).status === 0;
}
function run(runner: Runner, source: string, name: string) {
  const file = join(dir, name + runner.ext);
  writeFileSync(file, source);
  const out = spawnSync(runner.command, runner.args(file), { env: { ...process.env, TB_TEXT: TEXT }, encoding: 'utf8', timeout: 20000 });
  return { status: out.status, stdout: out.stdout, stderr: out.stderr };
}

describe('snippets run in their own language', () => {
  for (const runner of runners) {
    it.skipIf(!available(runner.command))(`${runner.language}: match finds both matches, replace gives the expected text`, () => {
      const match = run(runner, runner.wrap(code(runner.language, PATTERN, FLAGS), 'matches'), `${runner.language}-match`);
      expect(match.stderr).toBe('');
      expect(match.status).toBe(0);
      expect(match.stdout).toContain('cd');
      expect(match.stdout).toContain('AB');
      const replace = run(runner, runner.wrap(replaceCode(runner.language, PATTERN, FLAGS, BLOCKS), 'result'), `${runner.language}-replace`);
      expect(replace.stderr).toBe('');
      expect(replace.status).toBe(0);
      expect(replace.stdout).toContain(EXPECTED);
    }, 30000);
  }
});
