import {
  IN_PROCESS_SYNTAX, canWrite, hasWholeMatch, parseReplacement, renderReplacement, renderWithSyntax, syntaxFor, type ReplaceBlock,
} from './replacement';

const g = (index: number, name = ''): ReplaceBlock => ({ type: 'group', index, name });
const lit = (text: string): ReplaceBlock => ({ type: 'literal', text });

describe('writing blocks in each flavour’s replacement syntax', () => {
  const groups: ReplaceBlock[] = [g(1), lit('-'), g(2, 'y')];
  const upper2: ReplaceBlock[] = [{ type: 'transform', kind: 'upper', child: g(2) }];
  const cases: [string, ReplaceBlock[], string, string][] = [
    ['javascript named', groups, 'javascript', '$1-$<y>'],
    ['python named', groups, 'python', '\\1-\\g<y>'],
    ['java named', groups, 'java', '$1-${y}'],
    ['ruby named', groups, 'ruby', '\\1-\\k<y>'],
    ['perl named', groups, 'perl', '$1-$+{y}'],
    ['shell falls back to the number', groups, 'shell', '\\1-\\2'],
    ['flavours on java.util.regex write java', groups, 'kotlin', '$1-${y}'],
    ['go braces every reference', groups, 'go', '${1}-${y}'],
    ['mysql reads ICU references', groups, 'mysql', '$1-${y}'],
    ['postgresql, swift, php, r and elixir fall back to the number', groups, 'postgresql', '\\1-\\2'],
    ['swift numbers', groups, 'swift', '$1-$2'],
    ['php numbers', groups, 'php', '$1-$2'],
    ['elixir braces the number', groups, 'elixir', '\\g{1}-\\g{2}'],
    ['unknown flavours write like javascript', groups, 'nosuch', '$1-$<y>'],
    ['java escapes backslash and dollar', [lit('C:\\$5')], 'java', 'C:\\\\\\$5'],
    ['php escapes too', [lit('C:\\$5')], 'php', 'C:\\\\\\$5'],
    ['perl escapes too', [lit('C:\\$5')], 'perl', 'C:\\\\\\$5'],
    ['javascript doubles a dollar', [lit('C:\\$5')], 'javascript', 'C:\\$$5'],
    ['go doubles a dollar and keeps backslashes', [lit('price $1.00 \\')], 'go', 'price $$1.00 \\'],
    ['csharp doubles a dollar and keeps backslashes', [lit('C:\\$5')], 'csharp', 'C:\\$$5'],
    ['backslash syntaxes double a backslash', [lit('a\\1')], 'ruby', 'a\\\\1'],
    ['whole match in postgresql', [{ type: 'wholeMatch' }], 'postgresql', '\\&'],
    ['perl upper case', upper2, 'perl', '\\U$2\\E'],
    ['shell upper case', upper2, 'shell', '\\U\\2\\E'],
    ['javascript has no case forms', upper2, 'javascript', '$2'],
    ['python has no case forms', upper2, 'python', '\\2'],
    ['perl capitalise', [{ type: 'transform', kind: 'capitalize', child: { type: 'wholeMatch' } }], 'perl', '\\u$&'],
    ['python drops before and after', [{ type: 'preMatch' }, lit('|'), { type: 'postMatch' }], 'python', '|'],
    ['ruby before and after', [{ type: 'preMatch' }, { type: 'postMatch' }], 'ruby', "\\`\\'"],
    ['group 0 in javascript and ruby', [g(0)], 'ruby', '\\0'],
  ];
  it.each(cases)('%s', (_name, blocks, flavor, expected) => {
    expect(renderReplacement(blocks, flavor)).toBe(expected);
  });
});

describe('a reference followed by text that could extend it', () => {
  const upperThen = (child: ReplaceBlock): ReplaceBlock => ({ type: 'transform', kind: 'upper', child });
  const capThen = (child: ReplaceBlock): ReplaceBlock => ({ type: 'transform', kind: 'capitalize', child });
  const cases: [string, ReplaceBlock[], string, string][] = [
    ['python', [g(1), lit('0')], 'python', '\\g<1>0'],
    ['php', [g(1), lit('0')], 'php', '${1}0'],
    ['php whole match', [{ type: 'wholeMatch' }, lit('5')], 'php', '${0}5'],
    ['perl', [g(1), lit('0')], 'perl', '${1}0'],
    ['csharp', [g(1), lit('0')], 'csharp', '${1}0'],
    ['javascript takes two digits at most', [g(1), lit('0')], 'javascript', '$010'],
    ['javascript group 12', [g(12), lit('0')], 'javascript', '$120'],
    ['rust whole match before a letter', [{ type: 'wholeMatch' }, lit('x')], 'rust', '${0}x'],
    ['the next written text counts, not the next block', [g(1), { type: 'preMatch' }, lit('7')], 'python', '\\g<1>7'],
    ['a capitalised group meets the digit', [capThen(g(1)), lit('0')], 'perl', '\\u${1}0'],
    ['an upper-cased group is closed by \\E', [upperThen(g(1)), lit('0')], 'perl', '\\U$1\\E0'],
    ['a group before a group', [g(1), g(2)], 'perl', '$1$2'],
    ['no digit after: the usual form', [g(1), lit('a'), g(2)], 'php', '$1a$2'],
    ['java reads $10 as group 1 and 0 without a group 10', [g(1), lit('0')], 'java', '$10'],
    ['ruby reads one digit', [g(1), lit('0')], 'ruby', '\\10'],
  ];
  it.each(cases)('%s', (_name, blocks, flavor, expected) => {
    expect(renderReplacement(blocks, flavor)).toBe(expected);
  });

  it('reads back into the same blocks', () => {
    for (const flavor of ['python', 'php', 'perl', 'csharp', 'javascript']) {
      expect(parseReplacement(renderReplacement([g(1), lit('0')], flavor), flavor)).toEqual([g(1), lit('0')]);
    }
  });
});

describe('a syntax without the whole match (r)', () => {
  it('writes nothing for it and says it cannot', () => {
    const blocks: ReplaceBlock[] = [{ type: 'wholeMatch' }, lit('-'), g(0), g(1)];
    expect(renderReplacement(blocks, 'r')).toBe('-\\1');
    expect(hasWholeMatch('r')).toBe(false);
    expect(hasWholeMatch('python')).toBe(true);
    expect(blocks.map((b) => canWrite(b, syntaxFor('r')))).toEqual([false, true, false, true]);
  });
});

describe('a named group in a syntax without named references', () => {
  it('is written by its number, and as nothing while its number is not known', () => {
    expect(renderReplacement([lit('['), g(2, 'y'), lit(']')], 'php')).toBe('[$2]');
    expect(renderReplacement([lit('['), g(0, 'y'), lit(']')], 'php')).toBe('[]');
    expect(canWrite(g(0, 'y'), syntaxFor('php'))).toBe(false);
    expect(canWrite(g(0, 'y'), syntaxFor('python'))).toBe(true);
  });
});

describe('reading a typed template back into blocks', () => {
  const cases: [string, string, string, ReplaceBlock[]][] = [
    ['every dollar form', '$&-$1${name}$<n>$$\\n', 'javascript', [
      { type: 'wholeMatch' }, lit('-'), g(1), g(0, 'name'), g(0, 'n'), lit('$\n'),
    ]],
    ['pre-match under javascript', '$`x', 'javascript', [{ type: 'preMatch' }, lit('x')]],
    ['pre-match is literal under python', '$`x', 'python', [lit('$`x')]],
    ['\\g<1> is group 1', 'a\\g<1>0', 'python', [lit('a'), g(1), lit('0')]],
    ['\\g<0> is group 0', '\\g<0>', 'python', [g(0)]],
    ['\\0 is group 0', '\\0', 'ruby', [g(0)]],
    ['${12} by number', '${12}', 'java', [g(12)]],
    ['\\k<y> by name', 'a\\k<y>', 'ruby', [lit('a'), g(0, 'y')]],
    ['empty braces stay literal', '${}', 'java', [lit('${}')]],
    ['an unknown dollar form stays literal', '$x', 'javascript', [lit('$x')]],
    ['a trailing dollar stays', 'a$', 'javascript', [lit('a$')]],
    ['a trailing backslash stays', 'a\\', 'javascript', [lit('a\\')]],
    ['escaped backslash and dollar', '\\\\\\$', 'javascript', [lit('\\$')]],
    ['case operators are text', '\\Ux\\E', 'perl', [lit('\\Ux\\E')]],
    ['empty text', '', 'javascript', []],
  ];
  it.each(cases)('%s', (_name, text, flavor, expected) => {
    expect(parseReplacement(text, flavor)).toEqual(expected);
  });

  it('group 0 read from \\0 writes as each syntax’s whole match', () => {
    const blocks = parseReplacement('\\0', 'ruby');
    expect(renderReplacement(blocks, 'javascript')).toBe('$&');
    expect(renderReplacement(blocks, 'java')).toBe('$0');
  });
});

describe('the in-process template language', () => {
  it.each([
    ['a dollar before digits', 'cost: $5', 'cost: $${}5'],
    ['a dollar before a brace', '${x}', '$${}{x}'],
    ['a backslash', 'a\\Ub', 'a\\\\Ub'],
  ])('%s stays literal', (_name, text, expected) => {
    expect(renderWithSyntax([lit(text)], IN_PROCESS_SYNTAX)).toBe(expected);
  });

  it('a group followed by a digit cannot run into it', () => {
    expect(renderWithSyntax([g(1), lit('0')], IN_PROCESS_SYNTAX)).toBe('${1}0');
  });
});
