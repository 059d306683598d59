// A replacement held as blocks rather than a template string, so one list
// can be written out in any flavour's replacement syntax. The reader goes the
// other way for text the user types; it knows every syntax's dollar and
// backslash forms at once, because a typed template rarely says which
// flavour it was written for.

import { isFlavorId, type FlavorId } from './flavors';

export type CaseKind = 'upper' | 'lower' | 'capitalize';

export type ReplaceBlock =
  | { type: 'literal'; text: string }
  | { type: 'wholeMatch' }
  | { type: 'preMatch' }
  | { type: 'postMatch' }
  | { type: 'group'; index: number; name: string }
  | { type: 'transform'; kind: CaseKind; child: ReplaceBlock };

export interface ReplacementSyntax {
  group(n: number): string;
  namedGroup(name: string): string;
  /** Null where the syntax has no reference to the whole match (r's gsub knows \1 to \9 only). */
  wholeMatch: string | null;
  preMatch: string | null;
  postMatch: string | null;
  supportsCase: boolean;
  caseUpper(text: string): string;
  caseLower(text: string): string;
  caseCapitalize(text: string): string;
  escapeLiteral(text: string): string;
  /**
   * For a syntax whose numbered reference reads on into the text after it
   * ("$1" then "0" is read as group 10): the characters that would run on,
   * and the reference, to a group or (wholeMatch) to the whole match, in a
   * form that ends by itself. Written only where such a character follows,
   * so the usual "$1" stays as it is.
   */
  delimited?: { runsOnInto: RegExp; group(n: number): string; wholeMatch?: string };
}

const same = (text: string): string => text;
const backslashEscape = (text: string): string => text.replace(/\\/g, '\\\\');
const dollarEscape = (text: string): string => backslashEscape(text).replace(/\$/g, '\\$');
const doubledDollar = (text: string): string => text.replace(/\$/g, '$$$$');
const dollarGroup = (n: number): string => `$${n}`;
const bracedGroup = (n: number): string => `\${${n}}`;
const slashGroup = (n: number): string => `\\${n}`;
const noName = (): string => '';
const DIGIT = /^[0-9]/;
const bracedDelimited = { runsOnInto: DIGIT, group: bracedGroup };

const noCase = { supportsCase: false, caseUpper: same, caseLower: same, caseCapitalize: same };
const perlCase = {
  supportsCase: true,
  caseUpper: (t: string) => `\\U${t}\\E`,
  caseLower: (t: string) => `\\L${t}\\E`,
  caseCapitalize: (t: string) => `\\u${t}`,
};
const noAround = { preMatch: null, postMatch: null };

// "$1" then "0" is group 10 when there is one; "$01" takes two digits and
// no more, so "$010" is group 1 and a 0 whatever the count of groups.
const JAVASCRIPT: ReplacementSyntax = {
  group: dollarGroup, namedGroup: (n) => `$<${n}>`, wholeMatch: '$&', preMatch: '$`', postMatch: "$'",
  ...noCase, escapeLiteral: doubledDollar,
  delimited: { runsOnInto: DIGIT, group: (n) => (n < 10 ? `$0${n}` : `$${n}`) },
};

const JAVA: ReplacementSyntax = {
  group: dollarGroup, namedGroup: (n) => `\${${n}}`, wholeMatch: '$0', ...noAround, ...noCase, escapeLiteral: dollarEscape,
};

// The template language of the native side's in-process engines, whatever the
// flavour they stand in for. It has no escape for a dollar sign, but a dollar
// followed by another dollar is literal and "${}" (the group with the empty
// name, which no pattern has) inserts nothing, so "$${}" is a lone "$" that
// cannot run into what follows.
export const IN_PROCESS_SYNTAX: ReplacementSyntax = {
  group: bracedGroup, namedGroup: (n) => `\${${n}}`, wholeMatch: '$&', preMatch: '$`', postMatch: "$'",
  ...perlCase, escapeLiteral: (text) => backslashEscape(text).replace(/\$/g, '$$${}'),
};

const SHELL: ReplacementSyntax = {
  group: slashGroup, namedGroup: noName, wholeMatch: '&', ...noAround, ...perlCase, escapeLiteral: same,
};

// Each syntax is the one the flavour's own library expands, which is also the
// one its engine program reads, so the snippets and the engine programs are
// sent the same template. A syntax without named references falls back to the
// group's number; one without an escape for its markers (dart) writes
// literals as they are. java.util.regex and ICU read "$10" as group 1 and a 0
// when there is no group 10, and have no braced number; ruby, postgresql, r
// and sed read one digit after the backslash.
const SYNTAXES = {
  javascript: JAVASCRIPT,
  python: {
    group: slashGroup, namedGroup: (n) => `\\g<${n}>`, wholeMatch: '\\g<0>', ...noAround,
    ...noCase, escapeLiteral: backslashEscape, delimited: { runsOnInto: DIGIT, group: (n) => `\\g<${n}>` },
  },
  java: JAVA,
  csharp: {
    group: dollarGroup, namedGroup: (n) => `\${${n}}`, wholeMatch: '$&', preMatch: '$`', postMatch: "$'",
    ...noCase, escapeLiteral: doubledDollar, delimited: bracedDelimited,
  },
  ruby: {
    group: slashGroup, namedGroup: (n) => `\\k<${n}>`, wholeMatch: '\\0', preMatch: '\\`', postMatch: "\\'",
    ...noCase, escapeLiteral: backslashEscape,
  },
  perl: {
    group: dollarGroup, namedGroup: (n) => `$+{${n}}`, wholeMatch: '$&', preMatch: '$`', postMatch: "$'",
    ...perlCase, escapeLiteral: dollarEscape, delimited: bracedDelimited,
  },
  php: { ...JAVA, namedGroup: noName, delimited: { ...bracedDelimited, wholeMatch: '${0}' } },
  rust: {
    group: bracedGroup, namedGroup: (n) => `\${${n}}`, wholeMatch: '$0', preMatch: '$`', postMatch: "$'",
    ...noCase, escapeLiteral: doubledDollar,
    // The regex crate reads a name after "$" ("$0x" is the group named 0x).
    delimited: { runsOnInto: /^[0-9A-Za-z_]/, group: bracedGroup, wholeMatch: '${0}' },
  },
  go: {
    group: bracedGroup, namedGroup: (n) => `\${${n}}`, wholeMatch: '${0}', ...noAround,
    ...noCase, escapeLiteral: doubledDollar,
  },
  postgresql: {
    group: slashGroup, namedGroup: noName, wholeMatch: '\\&', ...noAround, ...noCase, escapeLiteral: backslashEscape,
  },
  mysql: JAVA,
  swift: { ...JAVA, namedGroup: noName },
  elixir: {
    group: (n) => `\\g{${n}}`, namedGroup: noName, wholeMatch: '\\g{0}', ...noAround,
    ...noCase, escapeLiteral: backslashEscape,
  },
  r: {
    group: slashGroup, namedGroup: noName, wholeMatch: null, ...noAround, ...noCase, escapeLiteral: backslashEscape,
  },
  dart: {
    group: dollarGroup, namedGroup: noName, wholeMatch: '$&', ...noAround, ...noCase, escapeLiteral: same,
  },
  // The shell flavour's field writes literals as they are, as its reader
  // takes them back ("\\&" would read as a backslash and an "&").
  shell: SHELL,
  // sed itself reads "&" as the whole match and a backslash as an escape,
  // so the sed line of a snippet writes both with a backslash in a literal.
  sed: { ...SHELL, escapeLiteral: (text) => backslashEscape(text).replace(/&/g, '\\&') },
} satisfies Record<string, ReplacementSyntax>;

/** The in-process template language, with case forms only where the flavour's own syntax has them. */
export function inProcessSyntax(flavor: string): ReplacementSyntax {
  return syntaxFor(flavor).supportsCase ? IN_PROCESS_SYNTAX : { ...IN_PROCESS_SYNTAX, ...noCase };
}

export type SyntaxName = keyof typeof SYNTAXES;

/** The replacement syntax of each flavour: the one its own library and engine program expand. */
export const REPLACEMENT_SYNTAX: Readonly<Record<FlavorId, SyntaxName>> = {
  javascript: 'javascript', typescript: 'javascript', dart: 'dart',
  python: 'python', ruby: 'ruby', perl: 'perl', php: 'php',
  java: 'java', kotlin: 'java', scala: 'java', groovy: 'java', clojure: 'java',
  csharp: 'csharp', go: 'go', rust: 'rust', swift: 'swift',
  postgresql: 'postgresql', mysql: 'mysql', elixir: 'elixir', r: 'r', shell: 'shell',
};

/** The syntax of a flavour, or the syntax of that name (as the snippets pass "sed"). */
export function replacementSyntaxName(flavor: string): SyntaxName {
  if (isFlavorId(flavor)) return REPLACEMENT_SYNTAX[flavor];
  if (Object.hasOwn(SYNTAXES, flavor)) return flavor as SyntaxName;
  return flavor === 'postgres' ? 'postgresql' : 'javascript';
}

export function syntaxFor(flavor: string): ReplacementSyntax {
  return SYNTAXES[replacementSyntaxName(flavor)];
}

export function supportsCaseFor(flavor: string): boolean {
  return syntaxFor(flavor).supportsCase;
}

export function hasPrePostMatch(flavor: string): boolean {
  return syntaxFor(flavor).preMatch !== null;
}

export function hasWholeMatch(flavor: string): boolean {
  return syntaxFor(flavor).wholeMatch !== null;
}

/** Whether the syntax has a form for the block; one it has none for is written as nothing. */
export function canWrite(block: ReplaceBlock, syntax: ReplacementSyntax): boolean {
  if (block.type === 'literal') return true;
  if (block.type === 'transform') return canWrite(block.child, syntax);
  return renderBlock(block, syntax, '') !== '';
}

/** A block's text in the syntax; `next` is the text written after it. */
function renderBlock(block: ReplaceBlock, syntax: ReplacementSyntax, next: string): string {
  const delimited = syntax.delimited?.runsOnInto.test(next) ? syntax.delimited : undefined;
  switch (block.type) {
    case 'literal':
      return syntax.escapeLiteral(block.text);
    case 'wholeMatch':
      return delimited?.wholeMatch ?? syntax.wholeMatch ?? '';
    case 'preMatch':
      return syntax.preMatch ?? '';
    case 'postMatch':
      return syntax.postMatch ?? '';
    case 'group': {
      // Group 0 is the whole match; several syntaxes (javascript's "$0") have no number for it.
      if (block.index === 0 && block.name === '') return renderBlock({ type: 'wholeMatch' }, syntax, next);
      const named = block.name !== '' ? syntax.namedGroup(block.name) : '';
      if (named !== '') return named;
      // A syntax without named references takes the group's number; a name
      // typed into the field whose number is not known is written as nothing,
      // not as group 0, the whole match.
      return block.index !== 0 ? (delimited ?? syntax).group(block.index) : '';
    }
    case 'transform': {
      const wrap = (inner: string): string =>
        block.kind === 'upper' ? syntax.caseUpper(inner) : block.kind === 'lower' ? syntax.caseLower(inner) : syntax.caseCapitalize(inner);
      // Only a reference the case form leaves at its end ("\u$1") meets the next text.
      const inner = renderBlock(block.child, syntax, '');
      const text = wrap(inner);
      return inner !== '' && text.endsWith(inner) ? wrap(renderBlock(block.child, syntax, next)) : text;
    }
  }
}

export function renderReplacement(blocks: readonly ReplaceBlock[], flavor: string): string {
  return renderWithSyntax(blocks, syntaxFor(flavor));
}

export function renderWithSyntax(blocks: readonly ReplaceBlock[], syntax: ReplacementSyntax): string {
  const texts: string[] = new Array(blocks.length);
  let next = '';
  for (let i = blocks.length - 1; i >= 0; i--) {
    texts[i] = renderBlock(blocks[i], syntax, next);
    if (texts[i] !== '') next = texts[i];
  }
  return texts.join('');
}

const isDigit = (c: string | undefined): boolean => c !== undefined && c >= '0' && c <= '9';

function digitsAt(text: string, from: number): string {
  let end = from;
  while (isDigit(text[end])) end++;
  return text.slice(from, end);
}

export function parseReplacement(text: string, flavor: string): ReplaceBlock[] {
  const syntax = syntaxFor(flavor);
  const blocks: ReplaceBlock[] = [];
  let pending = '';
  const push = (block: ReplaceBlock): void => {
    if (pending !== '') blocks.push({ type: 'literal', text: pending });
    pending = '';
    blocks.push(block);
  };
  const byName = (name: string): ReplaceBlock => ({ type: 'group', index: 0, name });
  const byIndex = (digits: string): ReplaceBlock => ({ type: 'group', index: Number(digits), name: '' });

  let i = 0;
  while (i < text.length) {
    const c = text[i];
    const next = text[i + 1];
    if ((c === '$' && next === '$') || (c === '\\' && (next === '\\' || next === '$'))) {
      pending += next;
      i += 2;
      continue;
    }
    if (c === '$') {
      if (next === '&') {
        push({ type: 'wholeMatch' });
        i += 2;
        continue;
      }
      if (next === '`' && syntax.preMatch === '$`') {
        push({ type: 'preMatch' });
        i += 2;
        continue;
      }
      if (next === "'" && syntax.postMatch === "$'") {
        push({ type: 'postMatch' });
        i += 2;
        continue;
      }
      if (next === '{' || next === '<') {
        const close = text.indexOf(next === '{' ? '}' : '>', i + 2);
        if (close > i + 2) {
          const content = text.slice(i + 2, close);
          push(next === '{' && /^\d+$/.test(content) ? byIndex(content) : byName(content));
          i = close + 1;
          continue;
        }
      }
      // A number written with a leading zero is javascript's two-digit form: "$010" is group 1 and a 0.
      const run = digitsAt(text, i + 1);
      const digits = run.startsWith('0') ? run.slice(0, 2) : run;
      if (digits !== '') {
        push(byIndex(digits));
        i += 1 + digits.length;
        continue;
      }
      pending += '$';
      i += 1;
      continue;
    }
    if (c === '\\') {
      const digits = digitsAt(text, i + 1);
      if (digits !== '') {
        push(byIndex(digits));
        i += 1 + digits.length;
        continue;
      }
      if ((next === 'k' || next === 'g') && text[i + 2] === '<') {
        const close = text.indexOf('>', i + 3);
        if (close > i + 3) {
          // Python's \g<1> is group 1, as the writer puts it before a digit.
          const content = text.slice(i + 3, close);
          push(next === 'g' && /^\d+$/.test(content) ? byIndex(content) : byName(content));
          i = close + 1;
          continue;
        }
      }
      const control: Record<string, string> = { n: '\n', t: '\t', r: '\r' };
      if (next !== undefined && control[next] !== undefined) {
        pending += control[next];
        i += 2;
        continue;
      }
      pending += '\\';
      i += 1;
      continue;
    }
    pending += c;
    i += 1;
  }
  if (pending !== '') blocks.push({ type: 'literal', text: pending });
  return blocks;
}

/** Reads a stored block list back, dropping entries that are not blocks. */
export function asReplaceBlocks(value: readonly unknown[]): ReplaceBlock[] {
  return value.filter(isReplaceBlock) as ReplaceBlock[];
}

export function isReplaceBlock(value: unknown): value is ReplaceBlock {
  if (typeof value !== 'object' || value === null) return false;
  const b = value as Record<string, unknown>;
  switch (b.type) {
    case 'literal':
      return typeof b.text === 'string';
    case 'wholeMatch':
    case 'preMatch':
    case 'postMatch':
      return true;
    case 'group':
      return typeof b.index === 'number' && typeof b.name === 'string';
    case 'transform':
      return (b.kind === 'upper' || b.kind === 'lower' || b.kind === 'capitalize') && isReplaceBlock(b.child);
    default:
      return false;
  }
}
