// The capturing groups of the pattern as the panel names them, and the
// labels and colours of replacement blocks.
import { lookupMessage as t } from '../../i18n/catalog';
import type { ReplaceBlock } from '../../model/replacement';
import { childListsOf, walkNodes } from '../../model/tree';
import type { RegexModel, RegexNode } from '../../model/types';

export interface GroupEntry {
  index: number;
  name: string;
  label: string;
}

/** A group that captures, as the pattern writes it: its name, or empty. */
interface Capture {
  name: string;
}

function capturesInOrder(model: RegexModel): Capture[] {
  const found: Capture[] = [];
  walkNodes(model.body, (node) => {
    if (node.type !== 'group' || (node.kind !== 'capturing' && node.kind !== 'named')) return;
    found.push({ name: node.kind === 'named' ? node.name : '' });
  });
  return found;
}

/**
 * .NET numbers the unnamed groups first, then each name in the order it is
 * first met (a name used twice is one group), skipping the numbers that
 * groups named with a number, (?<2>...), take for themselves. The name of
 * a balancing group (?<a-b>...) is the part before the dash.
 */
function dotNetNumbers(captures: readonly Capture[]): { index: number; name: string }[] {
  const byNumber = new Map<number, string>();
  let unnamed = 0;
  const names: string[] = [];
  for (const { name: written } of captures) {
    const name = written.includes('-') ? written.slice(0, written.indexOf('-')) : written;
    if (name === '') byNumber.set(++unnamed, '');
    else if (/^\d+$/.test(name)) byNumber.set(Number(name), '');
    else if (!names.includes(name)) names.push(name);
  }
  let next = unnamed + 1;
  for (const name of names) {
    while (byNumber.has(next)) next++;
    byNumber.set(next, name);
  }
  return [...byNumber].sort(([a], [b]) => a - b).map(([index, name]) => ({ index, name }));
}

/** Flavours answered by PCRE, which knows the branch reset (?|...). */
const BRANCH_RESET_FLAVORS: ReadonlySet<string> = new Set(['php', 'perl', 'r', 'elixir']);

/**
 * PCRE numbers the groups of each alternative of a branch reset (?|...) from
 * the same number, and the groups after it from one past the highest number
 * an alternative reached. A number keeps the first name given to it.
 */
function branchResetNumbers(body: readonly RegexNode[]): { index: number; name: string }[] {
  const names = new Map<number, string>();
  const numberList = (list: readonly RegexNode[], last: number): number =>
    list.reduce((n, node) => numberNode(node, n), last);
  const numberNode = (node: RegexNode, last: number): number => {
    let n = last;
    if (node.type === 'group' && node.kind === 'branchReset') {
      const only = node.children.length === 1 ? node.children[0] : null;
      const alternatives = only?.type === 'choice' ? only.branches : [node.children];
      return alternatives.reduce((highest, branch) => Math.max(highest, numberList(branch, last)), last);
    }
    if (node.type === 'group' && (node.kind === 'capturing' || node.kind === 'named')) {
      n += 1;
      const name = node.kind === 'named' ? node.name : '';
      if (!names.get(n)) names.set(n, name);
    }
    for (const list of childListsOf(node)) n = numberList(list, n);
    return n;
  };
  const highest = numberList(body, 0);
  return Array.from({ length: highest }, (_, i) => ({ index: i + 1, name: names.get(i + 1) ?? '' }));
}

/**
 * The pattern's groups numbered as the engine that answers numbers them, in
 * the order of those numbers, which is the order of a match's captures. Most
 * engines, and the in-process ones that stand in for a missing engine
 * program (`ownEngine` false), count every capturing and named group in
 * document order. .NET counts its own way (above); Onigmo, once a pattern
 * has a named group, no longer captures plain groups, and a name used twice
 * is two groups. PCRE numbers the alternatives of a branch reset alike.
 */
export function groupList(model: RegexModel, ownEngine = true): GroupEntry[] {
  const captures = capturesInOrder(model);
  const label = ({ index, name }: { index: number; name: string }): GroupEntry =>
    ({ index, name, label: name !== '' ? name : t('ui.test.captureLabel', { n: index }) });
  const inOrder = (list: readonly Capture[]) => list.map(({ name }, i) => label({ index: i + 1, name }));
  if (ownEngine && model.flavor === 'csharp') return dotNetNumbers(captures).map(label);
  if (ownEngine && model.flavor === 'ruby' && captures.some((c) => c.name !== '')) return inOrder(captures.filter((c) => c.name !== ''));
  if (ownEngine && BRANCH_RESET_FLAVORS.has(model.flavor)) return branchResetNumbers(model.body).map(label);
  return inOrder(captures);
}

/**
 * Blocks read from typed text know a named group by its name only: each
 * takes the number the group list gives that name, so that a syntax without
 * named references can write it.
 */
export function numberNamedGroups(blocks: readonly ReplaceBlock[], groups: readonly GroupEntry[]): ReplaceBlock[] {
  const numbered = (block: ReplaceBlock): ReplaceBlock => {
    if (block.type === 'transform') return { ...block, child: numbered(block.child) };
    if (block.type !== 'group' || block.name === '' || block.index !== 0) return block;
    const group = groups.find((g) => g.name === block.name);
    return group ? { ...block, index: group.index } : block;
  };
  return blocks.map(numbered);
}

/** The label of the group at a position (from 1) of the list: of the capture at that position of a match. */
export function groupLabelAt(groups: readonly GroupEntry[], position: number): string {
  const g = groups[position - 1];
  return g?.name || g?.label || t('ui.test.captureLabel', { n: position });
}

const LITERAL_SHOWN: [RegExp, string][] = [
  [/\r\n/g, 'CRLF'],
  [/\n/g, '↵'],
  [/\r/g, 'CR'],
  [/\t/g, '⇥'],
  [/ /g, '␣'],
];

export function literalLabel(text: string): string {
  return LITERAL_SHOWN.reduce((s, [re, shown]) => s.replace(re, shown), text);
}

const CASE_MARK = { upper: ' ↑', lower: ' ↓', capitalize: ' Aa' } as const;

export function blockLabel(block: ReplaceBlock, groups: readonly GroupEntry[]): string {
  switch (block.type) {
    case 'literal':
      return literalLabel(block.text);
    case 'wholeMatch':
      return 'match';
    case 'preMatch':
      return 'before';
    case 'postMatch':
      return 'after';
    case 'group':
      if (block.name !== '') return block.name;
      return groups.find((g) => g.index === block.index)?.label ?? t('ui.test.captureLabel', { n: block.index });
    case 'transform':
      return blockLabel(block.child, groups) + CASE_MARK[block.kind];
  }
}

/** The colour number of a block: groups by their index, the whole match as group 0; null for uncoloured blocks. */
export function blockColour(block: ReplaceBlock): number | null {
  const inner = block.type === 'transform' ? block.child : block;
  if (inner.type === 'wholeMatch') return 0;
  if (inner.type === 'group') return Math.max(0, inner.index - 1) % 8;
  return null;
}

/** Turns the escapes \r\n, \n, \r and \t of a typed literal into the characters, in that order. */
export function unescapeLiteral(text: string): string {
  return text.replace(/\\r\\n/g, '\r\n').replace(/\\n/g, '\n').replace(/\\r/g, '\r').replace(/\\t/g, '\t');
}

export interface JsonMatch {
  match: string;
  index: number;
  groups: Record<string, string>;
  captures: string[];
}

export function matchesAsJson(matches: readonly JsonMatch[]): string {
  return JSON.stringify(
    matches.map((m, i) => ({
      match: i + 1,
      value: m.match,
      index: m.index,
      length: m.match.length,
      groups: m.groups,
      captures: m.captures,
    })),
    null,
    2,
  );
}
