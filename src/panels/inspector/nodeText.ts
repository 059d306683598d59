// What the inspector's header says about a node: its glyph, its type name
// and a one-line description. These are fixed English texts.
import { describeFlagLetters } from './flagText';
export { nodeTypeName } from '../../canvas/nodeInfo';
import type { AnchorKind, RegexNode } from '../../model/types';

const ANCHOR_GLYPHS: Record<AnchorKind, string> = {
  start: '^', end: '$', wordBoundary: '\\b', nonWordBoundary: '\\B', startOfString: '\\A', endOfString: '\\Z',
  endOfStringOnly: '\\z', matchStart: '\\G', matchReset: '\\K',
};

const isProperty = (value: string) => /^[pP]\{/.test(value);
const propertyName = (value: string) => value.replace(/^[pP]\{/, '').replace(/\}$/, '');
const hasScopedFlags = (node: RegexNode) => node.type === 'group' && node.kind === 'nonCapturing' && !!(node.flagsOn || node.flagsOff);

export function nodeGlyph(node: RegexNode): string {
  switch (node.type) {
    case 'character':
      if (node.kind === 'literal') return 'ab';
      if (node.kind === 'dot') return '.';
      if (isProperty(node.value)) return node.value[0] === 'P' || node.negated ? '\\P{}' : '\\p{}';
      return '\\' + (node.negated ? node.value.toUpperCase() : node.value);
    case 'group':
      switch (node.kind) {
        case 'capturing': return '()';
        case 'named': return '(?<>)';
        case 'atomic': return '(?>)';
        case 'branchReset': return '(?|)';
        case 'balancing': return '(?<-)';
        case 'nonCapturing':
          if (!hasScopedFlags(node)) return '(?:)';
          return `(?${node.flagsOn ?? ''}${node.flagsOff ? `-${node.flagsOff}` : ''}:)`;
        default: return '()';
      }
    case 'choice': return '|';
    case 'anchor': return ANCHOR_GLYPHS[node.kind] ?? '^$';
    case 'lookaround':
      return node.kind === 'lookahead' ? (node.negated ? '(?!)' : '(?=)') : node.negated ? '(?<!)' : '(?<=)';
    case 'backReference': return node.mode === 'pattern' ? '(?&)' : '\\1';
    case 'conditional': return '(?())';
    case 'class': return node.negated ? '[^…]' : '[…]';
    case 'range': return `${node.from}–${node.to}`;
    case 'posix': return node.name;
    case 'unicodeProperty': return node.negated ? '\\P{}' : '\\p{}';
    default: return '';
  }
}

export function glyphLengthClass(glyph: string): string {
  const n = [...glyph].length;
  if (n <= 3) return 'short';
  if (n === 4) return 'medium';
  if (n === 5) return 'long';
  if (n === 6) return 'x-long';
  return 'xx-long';
}


function backrefTarget(ref: number | string): string {
  if (ref === 0 || ref === '0') return 'the whole pattern';
  return typeof ref === 'string' ? `group "${ref}"` : `group #${ref}`;
}

function propertyDescription(name: string, negated: boolean): string {
  return `${negated ? 'Matches any character NOT' : 'Matches any character'} in the Unicode property/script/category: ${name}`;
}

export function nodeDescription(node: RegexNode): string {
  switch (node.type) {
    case 'character': {
      if (node.kind === 'literal') return `Matches "${node.value}"`;
      if (node.kind === 'dot') return 'Matches any single character';
      const v = node.value;
      if (isProperty(v) && propertyName(v)) return propertyDescription(propertyName(v), v[0] === 'P' || node.negated);
      if (v === 'X') return 'Matches a single user-perceived character (extended grapheme cluster)';
      if (v === 'R') return 'Matches any Unicode line break (\\r\\n or single \\r/\\n/\\v/\\f/…)';
      if (v === 'd') return node.negated ? 'Matches any non-digit' : 'Matches any digit (0-9)';
      if (v === 'w') return node.negated ? 'Matches any non-word character' : 'Matches any word character';
      if (v === 's') return node.negated ? 'Matches any non-whitespace' : 'Matches any whitespace';
      return `Escape: \\${v}`;
    }
    case 'group':
      if (node.kind === 'named') return `Named "${node.name}"`;
      if (node.kind === 'atomic') return 'Non-backtracking group';
      if (node.kind === 'branchReset') return 'Branches share capturing-group numbers';
      if (node.kind === 'balancing') return `Pop "${node.name}" from the balancing stack`;
      if (hasScopedFlags(node)) return `Apply flags to this sub-expression (${describeFlagLetters(node.flagsOn, node.flagsOff)})`;
      if (node.kind === 'nonCapturing') return 'Groups without capturing';
      return 'Captures matched text';
    case 'choice': return `${node.branches.length} alternatives`;
    case 'anchor': return 'Position anchor';
    case 'lookaround':
      return `${node.negated ? 'Rejects' : 'Requires'} match ${node.kind === 'lookahead' ? 'ahead' : 'behind'}`;
    case 'backReference':
      return node.mode === 'pattern' ? `Re-runs ${backrefTarget(node.ref)} as a sub-pattern` : `References ${backrefTarget(node.ref)}`;
    case 'conditional': {
      const c = node.condition;
      let cond: string;
      if (c.kind === 'groupRef') cond = typeof c.ref === 'string' ? `group "${c.ref}"` : `group #${c.ref}`;
      else if (c.kind === 'recursion') cond = c.ref === null ? 'recursion' : `recursion into group ${c.ref}`;
      else cond = c.node.kind === 'lookahead' ? 'a lookahead' : 'a lookbehind';
      return `Match one branch if ${cond} matched, else the other`;
    }
    case 'class':
      return `Matches ${node.negated ? 'any single character NOT in' : 'any single character from'} this set`;
    case 'range': return `Matches any character from ${node.from} through ${node.to}`;
    case 'posix':
      return `${node.negated ? 'Matches any character NOT in' : 'Matches any character in'} the POSIX [:${node.name}:] class`;
    case 'unicodeProperty': return propertyDescription(node.name, node.negated);
    default: return '';
  }
}
