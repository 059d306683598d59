// The help topic that explains a node: the canvas's Shift-click, the context
// menu, the inspector's help button and the breakdown all open this one.
import type { RegexNode } from './types';

const ESCAPE_TOPICS: Record<string, string> = {
  d: 'digit', w: 'word', s: 'whitespace', t: 'tab', n: 'newline', r: 'newline', f: 'newline',
  h: 'horizontal', v: 'vertical', X: 'grapheme', R: 'lineBreak',
};

export function helpTopicOf(node: RegexNode): string | null {
  switch (node.type) {
    case 'character': {
      if (node.kind === 'literal') return 'literal';
      if (node.kind === 'dot') return 'dot';
      if (/^[pP]\{/.test(node.value)) return 'unicode';
      const key = /^[dwshv]$/i.test(node.value) ? node.value.toLowerCase() : node.value;
      return ESCAPE_TOPICS[key] ?? 'escape';
    }
    case 'class':
      return 'class';
    case 'range':
      return 'range';
    case 'posix':
      return 'posix';
    case 'unicodeProperty':
      return 'unicode';
    case 'anchor':
      if (node.kind === 'wordBoundary' || node.kind === 'nonWordBoundary') return 'boundary';
      if (node.kind === 'startOfString') return 'startString';
      if (node.kind === 'endOfString' || node.kind === 'endOfStringOnly') return 'endString';
      return 'anchor';
    case 'group':
      if (node.kind === 'named' || node.kind === 'balancing') return 'named';
      if (node.kind === 'atomic') return 'atomic';
      if (node.kind === 'nonCapturing') return 'noncapture';
      return 'group';
    case 'choice':
      return 'alternation';
    case 'lookaround':
      return 'lookaround';
    case 'backReference':
      return 'backref';
    case 'conditional':
      return 'conditional';
    default:
      return null;
  }
}
