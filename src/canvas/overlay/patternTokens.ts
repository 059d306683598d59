// The pattern written out as coloured tokens, each knowing the node it
// belongs to and what it means. Colours are colour keys here; the view turns
// them into theme variables, so a theme switch re-colours at once.
import {
  QUOTING_FLAVORS, choiceGrouped, classMemberValue, generateNode, groupOpening, leadingFlagGroup, leadingFlagsText, literalGrouped,
  literalSpelling, quantifierText, runsOnInto, siblingCount,
} from '../../model/generator';
import { quantifierId } from '../../model/tree';
import type {
  AnchorNode, CharacterNode, ConditionalNode, GroupNode, Quantifier, RegexNode,
} from '../../model/types';
import { plainLiteral, type BlockKind } from '../nodeInfo';

export interface PatternToken {
  text: string;
  color?: BlockKind;
  bg?: BlockKind;
  pill?: { bg: BlockKind; text: BlockKind };
  title?: string;
  desc?: string;
  nodeId?: string;
}


const ESCAPES: Record<string, [string, string]> = {
  d: ['Digit', 'Accepts any numeric character from 0 through 9.'],
  D: ['Non-digit', 'Accepts anything that is not numeric.'],
  w: ['Word', 'Accepts letters, digits, and underscore.'],
  W: ['Non-word', 'Accepts anything outside the alphanumeric set.'],
  s: ['Whitespace', 'Accepts spaces, tabs, newlines, and other invisible characters.'],
  S: ['Non-whitespace', 'Accepts only visible characters.'],
  b: ['Word boundary', 'Asserts a position at the edge of a word.'],
  B: ['Non-word boundary', 'Asserts a position NOT at a word edge.'],
  n: ['Newline', 'Represents a line break.'],
  t: ['Tab', 'Represents a horizontal tab.'],
  r: ['Return', 'Represents a carriage return.'],
};

const ANCHOR_TEXT: Record<string, string> = {
  start: '^', end: '$', wordBoundary: '\\b', nonWordBoundary: '\\B', startOfString: '\\A', endOfString: '\\Z',
  endOfStringOnly: '\\z', matchStart: '\\G', matchReset: '\\K',
};
const ANCHOR_TIPS: Record<string, string> = {
  start: 'Matches the start of the string/line.',
  end: 'Matches the end of the string/line.',
  wordBoundary: 'Matches a word boundary position.',
  nonWordBoundary: 'Matches a non-word boundary.',
  startOfString: 'Matches the start of the string.',
  endOfString: 'Matches the end of the string.',
  endOfStringOnly: 'Matches the absolute end of the string.',
  matchStart: 'Asserts the position where the previous match ended (or the start of the string for the first match). PCRE/Java/Python/Ruby/.NET/Rust only.',
  matchReset: 'Discards everything matched so far from the final result. PCRE/Java/Perl only.',
};

function occurrences(n: number): string {
  return n === 1 ? 'occurrence' : 'occurrences';
}

export function quantifierTip(q: Quantifier): string {
  let text: string;
  if (q.kind === '?') text = 'Makes the previous element optional (zero or one occurrence).';
  else if (q.kind === '*') text = 'Repeats the previous element any number of times, including zero.';
  else if (q.kind === '+') text = 'Requires the previous element at least once, with no upper limit.';
  else {
    const min = q.min ?? 0;
    if (q.max === min) text = `Requires exactly ${min} ${occurrences(min)} of the previous element.`;
    else if (q.max === undefined || q.max === null) text = `Requires at least ${min} ${occurrences(min)} of the previous element.`;
    else text = `Allows ${min} to ${q.max} occurrences of the previous element.`;
  }
  return q.lazy ? text + ' (lazy)' : text;
}

function quantToken(node: RegexNode, out: PatternToken[]): void {
  if (!node.quantifier) return;
  out.push({
    text: quantifierText(node.quantifier),
    pill: { bg: 'quantifier', text: 'quantifier' },
    nodeId: quantifierId(node.id),
    title: 'Quantifier',
    desc: quantifierTip(node.quantifier),
  });
}

function literalTokens(node: CharacterNode, flavor: string, bg: BlockKind | undefined, out: PatternToken[]): void {
  const plain = plainLiteral(node.value);
  if (node.quoted && QUOTING_FLAVORS.has(flavor)) {
    const inner = node.value.replace(/\\([.[\]{}()*+?|^$\\])/g, '$1');
    const desc = `Matches "${plain}" literally (\\Q…\\E quoted block).`;
    for (const text of ['\\Q', inner, '\\E']) out.push({ text, color: 'escape', bg, title: 'Quoted block', desc, nodeId: node.id });
    return;
  }
  const escaped = node.value.startsWith('\\');
  const title = escaped ? 'Escaped character' : 'Character';
  const desc = [...plain].length === 1
    ? `Matches a "${plain}" character (char code ${plain.charCodeAt(0)}).`
    : `Matches "${plain}" literally.`;
  out.push({ text: node.value, color: escaped ? 'escape' : undefined, bg, title, desc, nodeId: node.id });
}

function escapeTokens(node: CharacterNode, bg: BlockKind | undefined, out: PatternToken[]): void {
  const v = node.value;
  const upper = node.negated && v.length === 1 && 'dws'.includes(v) ? v.toUpperCase() : v;
  const letter = upper.charAt(0);
  let color: BlockKind = 'escape';
  if (/^[pP]\{/.test(v)) color = 'class';
  else if (upper === 'd') color = 'digit';
  else if (upper === 'D') color = 'digitNeg';
  else if (upper === 'w') color = 'word';
  else if (upper === 'W') color = 'wordNeg';
  else if (upper === 's') color = 'space';
  else if (upper === 'S') color = 'spaceNeg';
  const known = upper.length === 1 ? ESCAPES[upper] : undefined;
  const [title, desc] = known ?? ['Escape', `Matches an escaped "${letter}" character.`];
  out.push({ text: '\\' + upper, color, bg, title, desc, nodeId: node.id });
}

/** The title and tip of a group's brackets. */
function groupTip(node: GroupNode): [string, string] {
  switch (node.kind) {
    case 'nonCapturing':
      if (node.flagsOn || node.flagsOff) {
        const scope = `${node.flagsOn ?? ''}${node.flagsOff ? '-' + node.flagsOff : ''}`;
        return ['Scoped inline flags', `Applies the inline flag scope ${scope} to the group body.`];
      }
      return ['Group', 'Groups tokens without capturing.'];
    case 'named':
      return [`Group "${node.name}"`, `Captures matched text as "${node.name}".`];
    case 'atomic':
      return ['Atomic group', 'Atomic group — once matched, the engine will not backtrack into it. PCRE/Java/Ruby/Perl/.NET/Rust only.'];
    case 'branchReset':
      return ['Branch reset', 'Branch reset — alternation branches share capturing-group numbers. PCRE/Perl only.'];
    case 'balancing':
      return [`Balancing group (pop ${node.name})`, `.NET balancing group — pops the most recent capture of "${node.name}" off its stack. .NET only.`];
    case 'absent':
      return ['Absent operator', 'Matches any text that does not contain the group body. Ruby only.'];
    default:
      return [`Group #${node.index}`, `Captures matched text as group #${node.index}.`];
  }
}

/**
 * The brackets of a group the written pattern adds around a node (a quantified
 * run of characters, a choice among siblings, a reference before a digit), so
 * the tokens read as the pattern does.
 */
function fenceToken(text: string, node: RegexNode, bg: BlockKind | undefined): PatternToken {
  return { text, color: 'group', bg, title: 'Group', desc: 'Groups tokens without capturing.', nodeId: node.id };
}

function conditionText(node: ConditionalNode): string {
  const c = node.condition;
  if (c.kind === 'groupRef') {
    if (typeof c.ref === 'number') return `(${c.ref})`;
    return c.nameSyntax === 'bare' ? `(${c.ref})` : `(<${c.ref}>)`;
  }
  if (c.kind === 'recursion') {
    if (c.ref === null) return '(R)';
    return typeof c.ref === 'number' ? `(R${c.ref})` : `(R&${c.ref})`;
  }
  try {
    return generateNode(c.node, 'javascript');
  } catch {
    return '';
  }
}

const CONDITIONAL_TIP = 'Conditional pattern — branches based on a previously-matched group, recursion state, or lookaround. PCRE/Perl/.NET only.';

function anchorToken(node: AnchorNode, bg: BlockKind | undefined, out: PatternToken[]): void {
  let color: BlockKind = 'anchorBoundary';
  if (node.kind === 'start' || node.kind === 'startOfString' || node.kind === 'matchStart') color = 'anchorStart';
  else if (node.kind === 'end' || node.kind === 'endOfString' || node.kind === 'endOfStringOnly') color = 'anchorEnd';
  else if (node.kind === 'nonWordBoundary') color = 'anchorBoundaryNeg';
  out.push({ text: ANCHOR_TEXT[node.kind] ?? '^', color, bg, title: 'Anchor', desc: ANCHOR_TIPS[node.kind], nodeId: node.id });
}

function listTokens(
  list: RegexNode[], flavor: string, bg: BlockKind | undefined, out: PatternToken[], fenced = false, followed = true,
): void {
  const siblings = siblingCount(list, fenced);
  list.forEach((node, i) => {
    const runsOn = runsOnInto(node, list[i + 1], flavor);
    if (runsOn) out.push(fenceToken('(?:', node, bg));
    const last = i === list.length - 1;
    if (node.type === 'character' && node.kind === 'literal') {
      const value = literalSpelling(list, i, flavor, followed);
      nodeTokens(value === node.value ? node : { ...node, value }, flavor, bg, siblings, out);
    } else {
      nodeTokens(node, flavor, bg, siblings, out, followed || !last);
    }
    if (runsOn) out.push(fenceToken(')', node, bg));
  });
}

function nodeTokens(
  node: RegexNode, flavor: string, bg: BlockKind | undefined, siblings: number, out: PatternToken[], followed = true,
): void {
  const id = node.id;
  switch (node.type) {
    case 'character': {
      const grouped = literalGrouped(node);
      if (grouped) out.push(fenceToken('(?:', node, bg));
      if (node.kind === 'literal') literalTokens(node, flavor, bg, out);
      else if (node.kind === 'dot') out.push({ text: '.', color: 'dot', bg, title: 'Dot', desc: 'Matches any character except line breaks.', nodeId: id });
      else escapeTokens(node, bg, out);
      if (grouped) out.push(fenceToken(')', node, bg));
      quantToken(node, out);
      return;
    }
    case 'group': {
      const open = groupOpening(node, flavor);
      const [title, desc] = groupTip(node);
      out.push({ text: open, color: 'group', bg: 'group', title, desc, nodeId: id });
      listTokens(node.children, flavor, 'group', out);
      out.push({ text: ')', color: 'group', bg: 'group', title, desc, nodeId: id });
      quantToken(node, out);
      return;
    }
    case 'choice': {
      const grouped = choiceGrouped(node, siblings);
      if (grouped) out.push(fenceToken('(?:', node, bg));
      node.branches.forEach((branch, i) => {
        if (i > 0) out.push({ text: '|', color: 'choice', bg, title: 'Alternation', nodeId: id });
        listTokens(branch, flavor, bg, out, false, grouped || followed || i < node.branches.length - 1);
      });
      if (grouped) out.push(fenceToken(')', node, bg));
      quantToken(node, out);
      return;
    }
    case 'conditional':
      out.push({ text: '(?' + conditionText(node), color: 'choice', bg: 'choice', title: 'Conditional', desc: CONDITIONAL_TIP, nodeId: id });
      listTokens(node.yesBranch, flavor, 'choice', out, true);
      if (node.noBranch) {
        out.push({ text: '|', color: 'choice', bg: 'choice', title: 'Conditional', desc: CONDITIONAL_TIP, nodeId: id });
        listTokens(node.noBranch, flavor, 'choice', out, true);
      }
      out.push({ text: ')', color: 'choice', bg: 'choice', title: 'Conditional', desc: CONDITIONAL_TIP, nodeId: id });
      quantToken(node, out);
      return;
    case 'anchor':
      anchorToken(node, bg, out);
      return;
    case 'lookaround': {
      const open = `(?${node.kind === 'lookbehind' ? '<' : ''}${node.negated ? '!' : '='}`;
      const title = `${node.negated ? 'Neg.' : 'Pos.'} ${node.kind}`;
      out.push({ text: open, color: 'lookaround', bg, title, nodeId: id });
      listTokens(node.children, flavor, 'lookaround', out);
      out.push({ text: ')', color: 'lookaround', bg, title: 'Lookaround', nodeId: id });
      return;
    }
    case 'backReference': {
      let text: string;
      const ref = node.ref;
      if (node.mode === 'pattern') text = typeof ref === 'string' ? `(?&${ref})` : ref === 0 ? '(?R)' : `(?${ref})`;
      else if (typeof ref === 'string') text = flavor === 'python' ? `(?P=${ref})` : `\\k<${ref}>`;
      else text = `\\${ref}`;
      out.push({ text, color: 'backref', bg, title: node.mode === 'pattern' ? 'Subroutine call' : 'Back-reference', nodeId: id });
      quantToken(node, out);
      return;
    }
    case 'class': {
      const title = node.negated ? 'Negated class' : 'Character class';
      const desc = node.negated ? 'Accepts any character NOT listed in the brackets.' : 'Accepts one character from the list in the brackets.';
      out.push({ text: node.negated ? '[^' : '[', color: 'class', bg: 'class', title, desc, nodeId: id });
      // Members stand side by side as the class writes them, never grouped.
      node.children.forEach((member, i) => {
        let shown = member;
        if (member.type === 'character') {
          const value = classMemberValue(member, runsOnInto(member, node.children[i + 1], flavor));
          if (value !== member.value) shown = { ...member, value };
        }
        nodeTokens(shown, flavor, 'class', 1, out);
      });
      out.push({ text: ']', color: 'class', bg: 'class', title, desc, nodeId: id });
      quantToken(node, out);
      return;
    }
    case 'range':
      out.push({
        text: `${node.from}-${node.to}`, color: 'class', bg, title: 'Range', nodeId: id,
        desc: `Matches a character in the range "${node.from}" to "${node.to}" (char code ${node.from.charCodeAt(0)} to ${node.to.charCodeAt(0)}).`,
      });
      return;
    case 'posix':
      out.push({
        text: node.negated ? `[:^${node.name}:]` : `[:${node.name}:]`, color: 'class', bg, title: 'POSIX class', nodeId: id,
        desc: node.negated ? `Matches any character NOT in POSIX class "${node.name}".` : `Matches any character in POSIX class "${node.name}".`,
      });
      return;
    case 'unicodeProperty': {
      let text: string;
      try {
        text = generateNode({ ...node, quantifier: null }, flavor);
      } catch {
        text = `\\${node.negated ? 'P' : 'p'}{${node.name}}`;
      }
      out.push({
        text, color: 'class', bg, nodeId: id,
        title: node.negated ? 'Negated Unicode property' : 'Unicode property',
        desc: node.negated
          ? `Matches any character that does NOT have the Unicode property "${node.name}".`
          : `Matches any character with the Unicode property "${node.name}".`,
      });
      quantToken(node, out);
      return;
    }
  }
}

export function patternTokens(body: RegexNode[], flavor: string): PatternToken[] {
  const out: PatternToken[] = [];
  const lead = leadingFlagGroup(body, flavor);
  if (lead) {
    const [title, desc] = groupTip(lead);
    out.push({ text: leadingFlagsText(lead, flavor), color: 'group', bg: 'group', title, desc, nodeId: lead.id });
    listTokens(lead.children, flavor, 'group', out, false, false);
  } else {
    listTokens(body, flavor, undefined, out, false, false);
  }
  return out;
}
