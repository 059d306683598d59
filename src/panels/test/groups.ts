// The capturing groups of the pattern as the panel names them, and the
// labels and colours of replacement blocks.
import { lookupMessage as t } from '../../i18n/catalog';
import type { ReplaceBlock } from '../../model/replacement';
import { walkNodes } from '../../model/tree';
import type { RegexModel } from '../../model/types';

export interface GroupEntry {
  index: number;
  name: string;
  label: string;
}

/** Capturing and named groups in document order, numbered from 1 in that order. */
export function groupList(model: RegexModel): GroupEntry[] {
  const groups: GroupEntry[] = [];
  walkNodes(model.body, (node) => {
    if (node.type !== 'group' || (node.kind !== 'capturing' && node.kind !== 'named')) return;
    const index = groups.length + 1;
    const name = node.kind === 'named' ? node.name : '';
    groups.push({ index, name, label: name !== '' ? name : t('ui.test.captureLabel', { n: index }) });
  });
  return groups;
}

/** The label of the group at a position (from 1) of the list. */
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
