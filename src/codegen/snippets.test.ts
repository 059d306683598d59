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
const whole: ReplaceBlock = { type: 'wholeMatch' };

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
    ['php escapes dollars in double quotes and limits to one without g', 'php', [], '$result = preg_replace($pattern, "\\$1-", $text, 1);'],
    ['mysql tail with letters and without g', 'mysql', ['i'], "SET column_name = REGEXP_REPLACE(column_name, '(a)', '$1-', 1, 1, 'i');"],
    ['postgresql g argument', 'postgresql', ['g'], "SET column_name = regexp_replace(column_name, '(a)', '\\1-', 'g');"],
    ['shell sed with g and I', 'shell', ['g', 'i'], "sed -Ei 's/(a)/\\1-/gI' input.txt"],
    ['shell awk sub without g: its string holds the backslash itself', 'shell', [], 'awk \'{ sub(/(a)/, "\\\\1-"); print }\' input.txt'],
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

  // A literal backslash, "&" or "$" of the blocks stays one character in the
  // language's own reading of the replacement.
  const literals: [name: string, language: FlavorId, lines: string[]][] = [
    ['csharp: Regex.Replace gives a backslash no meaning, "$$" is a dollar', 'csharp',
      ['var result = regex.Replace(text, "C:\\\\$1 & \\\\x $$", 1);']],
    ['sed and awk: "\\&" is a plain "&", "\\\\" a backslash', 'shell',
      ["sed -Ei 's/(a)/C:\\\\\\1 \\& \\\\x $/' input.txt", 'awk \'{ sub(/(a)/, "C:\\\\\\\\\\\\1 \\\\& \\\\\\\\x $"); print }\' input.txt']],
  ];
  it.each(literals)('%s', (_name, language, lines) => {
    const text = replaceCode(language, '(a)', [], [lit('C:\\'), grp(1), lit(' & \\x $')]);
    for (const line of lines) expect(text.split('\n')).toContain(line);
  });

  it('helpers: slash escaping and Rust raw strings', () => {
    expect(slashEscaped('a/b\\/c\\\\/')).toBe('a\\/b\\/c\\\\\\/');
    expect(rustRawString('"##"#')).toBe('r###""##"#"###');
  });
});

// Outside input reaches the snippets: each language keeps the pattern and the
// replacement inside the literal it writes, in the form that literal allows.
describe('hostile input keeps its safe form', () => {
  type Row = [name: string, language: FlavorId, pattern: string, flags: string[], blocks: ReplaceBlock[] | null, lines: string[]];
  const rows: Row[] = [
    ['javascript escapes a line feed in the literal', 'javascript', 'a\nb', ['g'], null, ['const regex = /a\\nb/g;']],
    ['javascript: a leading star would open a comment', 'javascript', '*/x', ['g'], null, ["const regex = new RegExp('*/x', 'g');"]],
    ['javascript: a trailing backslash would escape the slash', 'javascript', 'x\\', [], null, ["const regex = new RegExp('x\\\\', '');"]],
    ['python keeps an escaped quote as one escape', 'python', "(\\'+x)#", [], null, ["pattern = re.compile(r'(\\'+x)#' )"]],
    ['python spells a line feed in an ordinary string', 'python', 'a\nb\\d', [], null, ["pattern = re.compile('a\\nb\\\\d' )"]],
    ['python: a trailing backslash cannot end a raw string', 'python', 'x\\', [], null, ["pattern = re.compile('x\\\\' )"]],
    ['python replacement with a quote takes the other quote', 'python', 'a', ['g'], [lit("it's")], [`result = re.sub(r'a', r"it's", text)`]],
    ['python replacement with both quotes is an ordinary string', 'python', 'a', ['g'], [lit(`'"\\`)],
      // re.sub reads the template's backslash pair as one backslash.
      [`result = re.sub(r'a', '\\'"\\\\\\\\', text)`]],
    ['ruby escapes interpolation openers only', 'ruby', '#{x}#$y#@z#a\\#{', [], null, ['regex = /\\#{x}\\#$y\\#@z#a\\#{/']],
    ['ruby: a trailing backslash goes through Regexp.new', 'ruby', 'x\\', ['i'], null, ["regex = Regexp.new('x\\\\', Regexp::IGNORECASE)"]],
    ['perl keeps an end anchor in the literal', 'perl', '^a$|b$', ['g'], null, ['my @matches = ($text =~ /^a$|b$/g);']],
    ['perl holds an interpolating pattern in a single-quoted string', 'perl', "x@{[1]}'$y", ['g'], null,
      ["my $pattern = 'x@{[1]}\\'$y';", 'my @matches = ($text =~ /$pattern/g);']],
    ['perl refuses code blocks by the same string', 'perl', '(?{ 1 })', [], [lit('-')],
      ["my $pattern = '(?{ 1 })';", '(my $result = $text) =~ s/$pattern/-/;']],
    ['perl keeps a group name that is not a word from running', 'perl', 'a', ['g'],
      [{ type: 'group', index: 0, name: 'system "touch x"' }, { type: 'group', index: 0, name: 'n1' }],
      ['(my $result = $text) =~ s/a/\\$+{system "touch x"}$+{n1}/g;']],
    ['kotlin: triple quotes switch to a plain string', 'kotlin', 'a"""$b', [], null, ['val regex = Regex("a\\"\\"\\"\\$b")']],
    ['kotlin keeps a raw string that ends in a quote', 'kotlin', '"a"', [], null, ['val regex = Regex(""""a"""")']],
    ['scala: triple quotes switch to a plain string', 'scala', 'a"""$', [], null, ['val pattern = Pattern.compile("a\\"\\"\\"$")']],
    ['scala: an early unicode escape switches to a plain string', 'scala', '\\u0022', [], null, ['val pattern = Pattern.compile("\\\\u0022")']],
    ['groovy: a leading star would open a comment', 'groovy', '*x', [], null, ["Pattern pattern = Pattern.compile('*x')"]],
    ['groovy: an early unicode escape leaves the slashy string', 'groovy', 'a\\u002F', ['i'], null,
      ["Pattern pattern = Pattern.compile('a\\\\u002F', Pattern.CASE_INSENSITIVE)"]],
    ['groovy replace keeps the flags inline', 'groovy', 'a$', ['i'], [lit('b')], ['def result = text.replaceFirst("(?i)a\\$", "b")']],
    ['clojure: a trailing backslash goes through re-pattern', 'clojure', 'x\\', [], null, ['(def regex (re-pattern "x\\\\"))']],
    ['clojure spells a carriage return as a regex escape', 'clojure', 'a\rb', [], null, ['(def regex #"a\\rb")']],
    ['go spells a carriage return outside the raw string', 'go', 'a\rb', [], null, ['re := regexp.MustCompile(`a`+"\\r"+`b`)']],
    ['rust spells a carriage return in a plain string', 'rust', 'a\r"', [], null, ['let re = Regex::new("a\\r\\"").unwrap();']],
    ['dart spells a line feed in a plain string', 'dart', 'a\n$', [], null, ["final regex = RegExp('a\\n\\$');"]],
    ['swift spells control characters as escapes', 'swift', '%\x01\x7f"', [], null, ['let pattern = "%\\u{1}\\u{7f}\\""']],
    ['csharp escapes a line separator in the replacement', 'csharp', 'a', ['g'], [lit('\u2028')], ['var result = regex.Replace(text, "\\u2028");']],
    ['grep takes a leading dash after -e', 'shell', '-x', [], null, ["grep -E -e '-x' input.txt"]],
    ['sed and awk escape a slash after an escaped one', 'shell', 'a\\/b/;e x', [], null,
      ["sed -nE '/a\\/b\\/;e x/p' input.txt", "awk '/a\\/b\\/;e x/ { print }' input.txt"]],
    ['sed and awk spell a line feed', 'shell', 'a\nb', [], null, ["sed -nE '/a\\nb/p' input.txt"]],
    ['awk string keeps backslashes and quotes inside', 'shell', 'z', ['g'], [lit('\\"); system($0) }#')],
      ['awk \'{ gsub(/z/, "\\\\\\\\\\"); system($0) }#"); print }\' input.txt', "sed -Ei 's/z/\\\\\"); system($0) }#/g' input.txt"]],
    ["sed keeps the replacement's whole-match reference", 'shell', 'a', ['g'], [lit('<'), whole, lit('>')], ["sed -Ei 's/a/<&>/g' input.txt"]],
  ];
  it.each(rows)('%s', (_name, language, pattern, flags, blocks, lines) => {
    const text = blocks === null ? code(language, pattern, flags) : replaceCode(language, pattern, flags, blocks);
    for (const line of lines) expect(text.split('\n')).toContain(line);
  });

  it('ordinary patterns keep the plain literal forms', () => {
    const plain: [FlavorId, string][] = [
      ['javascript', 'const regex = /\\d+\\/x/g;'],
      ['python', "pattern = re.compile(r'\\d+/x' )"],
      ['ruby', 'regex = /\\d+\\/x/'],
      ['perl', 'my @matches = ($text =~ /\\d+\\/x/g);'],
      ['kotlin', 'val regex = Regex("""\\d+/x""")'],
      ['scala', 'val pattern = Pattern.compile(raw"""\\d+/x""")'],
      ['groovy', 'Pattern pattern = ~/\\d+\\/x/'],
      ['clojure', '(def regex #"\\d+/x")'],
      ['go', 're := regexp.MustCompile(`\\d+/x`)'],
      ['rust', 'let re = Regex::new(r"\\d+/x").unwrap();'],
      ['shell', "grep -E '\\d+/x' input.txt"],
    ];
    for (const [language, line] of plain) expect(code(language, '\\d+/x', ['g']).split('\n')).toContain(line);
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
    language: 'python', command: '/usr/bin/python3', args: (f) => [f], ext: '.py',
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
