// The colour key of a node, as the canvas blocks use it.
import type { RegexNode } from '../../model/types';

export function blockKindOf(node: RegexNode): string {
  switch (node.type) {
    case 'character': {
      if (node.kind === 'literal') return 'literal';
      if (node.kind === 'dot') return 'dot';
      const v = node.value;
      if (/^[pP]\{/.test(v)) return 'class';
      if (v === 'w') return 'word';
      if (v === 'd') return 'digit';
      if (['s', 't', 'n', 'r', 'f', '0', 'h', 'v', 'R'].includes(v)) return 'space';
      if (v === 'X') return 'dot';
      return 'literal';
    }
    case 'anchor':
      if (['start', 'startOfString', 'matchStart'].includes(node.kind)) return 'anchorStart';
      if (['end', 'endOfString', 'endOfStringOnly'].includes(node.kind)) return 'anchorEnd';
      return 'anchorBoundary';
    case 'group': return 'group';
    case 'choice':
    case 'conditional': return 'choice';
    case 'lookaround': return 'lookaround';
    case 'backReference': return 'backref';
    default: return 'class';
  }
}
