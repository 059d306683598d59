// The breakdown of a pattern: one item per construct with its token, a label
// and a long and a short description, nested like the syntax tree. Pure: the
// texts come through the `lookup` passed in.
import { generateNode, quantifierText } from '../../model/generator';
import { helpTopicOf } from '../../model/nodeHelpTopic';
import { quantifierId } from '../../model/tree';
import type { CharacterNode, Quantifier, RegexNode } from '../../model/types';

export type Lookup = (key: string, values?: Record<string, string | number>) => string;

export type BreakdownColor =
  | 'group' | 'class' | 'quantifier' | 'space' | 'anchorStart' | 'choice' | 'lookaround' | 'dot'
  | 'digit' | 'digitNeg' | 'word' | 'wordNeg' | 'spaceNeg';

export interface BreakdownItem {
  token: string;
  label: string;
  /** The label in English, which names the help topic of items without one. */
  englishLabel?: string;
  description: string;
  shortDescription?: string;
  nodeId: string;
  color?: BreakdownColor;
  children?: BreakdownItem[];
  closingToken?: string;
  helpId?: string;
}

const ANCHOR_TOKENS: Record<string, string> = {
  start: '^', end: '$', wordBoundary: '\\b', nonWordBoundary: '\\B', startOfString: '\\A', endOfString: '\\Z',
  endOfStringOnly: '\\z', matchStart: '\\G', matchReset: '\\K',
};
const DESCRIBED_ESCAPES = new Set(['d', 'D', 'w', 'W', 's', 'S', 'X', 'R', 'b', 'B', 'n', 't', 'r']);
const LABELLED_ESCAPES = new Set(['d', 'D', 'w', 'W', 's', 'S', 'X', 'R']);
const OUTSIDE_CLASS_COLORS: Record<string, BreakdownColor> = {
  d: 'digit', D: 'digitNeg', w: 'word', W: 'wordNeg', s: 'space', S: 'spaceNeg',
};

const resolve = (value: string) => value.replace(/\\([\s\S])/g, '$1');
const units = (text: string) => Array.from({ length: text.length }, (_, i) => text.charCodeAt(i));

/** English labels that name help topics, for rows without a topic of their own. */
export const LABEL_TOPICS: Readonly<Record<string, string>> = {
  Character: 'literal', 'Escaped character': 'escape', Dot: 'dot', Word: 'word', 'Non-word': 'word',
  Digit: 'digit', 'Non-digit': 'digit', Whitespace: 'whitespace', 'Non-whitespace': 'whitespace',
  'Grapheme cluster': 'grapheme', 'Extended grapheme cluster': 'grapheme', 'Line break': 'lineBreak',
  'Unicode line break': 'lineBreak', 'Class intersection': 'classIntersection', 'Character set': 'class',
  'Negated set': 'class', Range: 'range', 'POSIX class': 'posix', 'Unicode property': 'unicode',
  'Negated Unicode property': 'unicode', 'Unicode category': 'unicode', 'Unicode script': 'unicode', Anchor: 'anchor',
  'Start anchor': 'anchor', 'End anchor': 'anchor', 'Word boundary': 'boundary', 'Non-word boundary': 'boundary',
  'Start of string': 'startString', 'End of string': 'endString', 'Absolute end of string': 'endString',
  'Capturing group': 'group', 'Named group': 'named', 'Non-capturing group': 'noncapture', 'Atomic group': 'atomic',
  Conditional: 'conditional', Alternation: 'alternation', 'Positive lookahead': 'lookaround',
  'Negative lookahead': 'lookaround', 'Positive lookbehind': 'lookaround', 'Negative lookbehind': 'lookaround',
  'Back-reference': 'backref', Quantifier: 'quantifier', Escape: 'escape',
};

function jsToken(node: RegexNode): string {
  try {
    return generateNode({ ...node, quantifier: null } as RegexNode, 'javascript');
  } catch {
    return node.type === 'character' ? node.value : '';
  }
}

/** The escape's letter as the keys name it: d, w, s, h, v upper-cased when negated. */
function escapeLetter(node: CharacterNode): string {
  const v = node.value;
  return node.negated && /^[dwshv]$/.test(v) ? v.toUpperCase() : v;
}

class Builder {
  constructor(private readonly t: Lookup, private readonly english: Lookup) {}

  private lab(key: string, values?: Record<string, string | number>): { label: string; englishLabel: string } {
    return { label: this.t(key, values), englishLabel: this.english(key, values) };
  }

  quantifierItem(nodeId: string, q: Quantifier): BreakdownItem {
    const t = this.t;
    let kind: string;
    const values: Record<string, string | number> = { lazy: q.lazy ? 'true' : 'false' };
    if (q.kind === '?') kind = 'optional';
    else if (q.kind === '*') kind = 'zeroOrMore';
    else if (q.kind === '+') kind = 'oneOrMore';
    else {
      const min = q.min ?? 0;
      if (q.max !== undefined && q.max !== null && min === q.max) {
        kind = 'exact';
        values.n = min;
      } else if (q.max === undefined || q.max === null) {
        kind = 'atLeast';
        values.n = min;
      } else {
        kind = 'range';
        values.min = min;
        values.max = q.max;
      }
    }
    const base = quantifierText({ ...q, lazy: false, possessive: false });
    return {
      token: base,
      ...this.lab('quantifier.label'),
      description: t(`quantifier.${kind}.long`, values),
      shortDescription: t(`quantifier.${kind}.short`, values),
      nodeId: quantifierId(nodeId),
      color: 'quantifier',
    };
  }

  list(nodes: RegexNode[]): BreakdownItem[] {
    const out: BreakdownItem[] = [];
    for (const node of nodes) out.push(...this.node(node));
    return out;
  }

  /** The node's item, then (for containers) its quantifier item as a sibling. */
  node(node: RegexNode): BreakdownItem[] {
    const item = this.item(node);
    const topic = helpTopicOf(node) ?? undefined;
    if (topic) item.helpId = topic;
    const siblingQuantifier = ['group', 'choice', 'conditional', 'class'].includes(node.type) && node.quantifier;
    if (!siblingQuantifier) return [item];
    const q = this.quantifierItem(node.id, node.quantifier!);
    if (topic) q.helpId = topic;
    return [item, q];
  }

  private withChildQuantifier(item: BreakdownItem, node: RegexNode): BreakdownItem {
    if (node.quantifier) item.children = [this.quantifierItem(node.id, node.quantifier)];
    return item;
  }

  private characterDescription(value: string): { description: string; shortDescription: string } {
    const t = this.t;
    if (value === ' ') return { description: t('character.space.long'), shortDescription: t('character.space.short') };
    if (value.length === 1) {
      return {
        description: t('character.single.long', { value, code: value.charCodeAt(0) }),
        shortDescription: t('character.single.short', { value }),
      };
    }
    return {
      description: t('character.multi.long', { value, codes: units(value).join(', ') }),
      shortDescription: t('character.multi.short', { value }),
    };
  }

  private escapeItem(node: CharacterNode, token: string, inClass: boolean): BreakdownItem {
    const t = this.t;
    const prop = /^([pP])\{(.*)\}$/s.exec(node.value);
    if (prop) {
      const neg = prop[1] === 'P' ? '.negated' : '';
      return {
        token, nodeId: node.id, color: 'class',
        ...this.lab(`unicodeProperty${neg}.label`, { name: prop[2] }),
        description: t(`unicodeProperty${neg}.long`, { name: prop[2] }),
        shortDescription: t(`unicodeProperty${neg}.short`, { name: prop[2] }),
      };
    }
    const letter = escapeLetter(node);
    const inClassColor = /^[dDwWsShHvV]$/.test(letter) ? 'class' : 'space';
    const color: BreakdownColor = inClass ? inClassColor : OUTSIDE_CLASS_COLORS[letter] ?? 'space';
    const label = this.lab(LABELLED_ESCAPES.has(letter) ? `construct.esc.${letter}.label` : 'esc.unknown.label');
    if (DESCRIBED_ESCAPES.has(letter)) {
      return {
        token, nodeId: node.id, color, ...label,
        description: t(`construct.esc.${letter}.long`),
        shortDescription: t(`construct.esc.${letter}.short`),
      };
    }
    return {
      token, nodeId: node.id, color, ...label,
      description: t('esc.unknown.long', { value: letter }),
      shortDescription: t('esc.unknown.short', { value: letter }),
    };
  }

  private item(node: RegexNode): BreakdownItem {
    const t = this.t;
    switch (node.type) {
      case 'character': {
        const token = jsToken(node);
        if (node.kind === 'dot') {
          return this.withChildQuantifier({
            token, nodeId: node.id, color: 'dot', ...this.lab('construct.dot.label'),
            description: t('construct.dot.long'), shortDescription: t('construct.dot.short'),
          }, node);
        }
        if (node.kind === 'escape') return this.withChildQuantifier(this.escapeItem(node, token, false), node);
        const escaped = node.value.startsWith('\\');
        return this.withChildQuantifier({
          token, nodeId: node.id,
          ...this.lab(escaped ? 'character.escaped.label' : 'character.label'),
          ...(escaped ? { color: 'space' as const } : {}),
          ...this.characterDescription(resolve(node.value)),
        }, node);
      }
      case 'group': {
        let token: string;
        let base: string;
        const values: Record<string, string | number> = { index: node.index, name: node.name };
        const on = node.flagsOn ?? '';
        const off = node.flagsOff ? `-${node.flagsOff}` : '';
        switch (node.kind) {
          case 'capturing':
            token = '(';
            base = 'group.capturing';
            break;
          case 'named':
            token = `(?<${node.name}>`;
            base = 'group.named';
            break;
          case 'atomic':
            token = '(?>';
            base = 'construct.group.atomic';
            break;
          case 'branchReset':
            token = '(?|';
            base = 'construct.group.branchReset';
            break;
          case 'balancing':
            token = `(?<-${node.name}>`;
            base = 'group.balancing';
            break;
          case 'absent':
            token = '(?~';
            base = 'construct.group.absent';
            break;
          default:
            if (on || off) {
              token = `(?${on}${off}:`;
              base = 'group.scopedFlags';
              values.on = on;
              values.off = off;
            } else {
              token = '(?:';
              base = 'construct.group.nonCapturing';
            }
        }
        return {
          token, ...this.lab(`${base}.label`, values), nodeId: node.id, color: 'group',
          description: t(`${base}.long`, values), shortDescription: t(`${base}.short`, values),
          children: this.list(node.children), closingToken: ')',
        };
      }
      case 'choice': {
        const children: BreakdownItem[] = [];
        node.branches.forEach((branch, i) => {
          if (i > 0) {
            children.push({
              token: '|', ...this.lab('construct.choice.separator.label'), nodeId: `${node.id}:sep${i}`, color: 'choice',
              description: t('construct.choice.separator.long'), shortDescription: t('construct.choice.separator.short'),
            });
          }
          children.push(...this.list(branch));
        });
        const count = node.branches.length;
        return {
          token: '', ...this.lab('choice.label'), nodeId: node.id, color: 'choice',
          description: t('choice.long', { count }), shortDescription: t('choice.short', { count }), children,
        };
      }
      case 'anchor': {
        const base = `construct.anchor.${node.kind}`;
        return {
          token: ANCHOR_TOKENS[node.kind] ?? '', ...this.lab(`${base}.label`), nodeId: node.id, color: 'anchorStart',
          description: t(`${base}.long`), shortDescription: t(`${base}.short`),
        };
      }
      case 'lookaround': {
        const base = `construct.lookaround.${node.kind}${node.negated ? '.negated' : ''}`;
        const token = node.kind === 'lookahead' ? (node.negated ? '(?!' : '(?=') : node.negated ? '(?<!' : '(?<=';
        return {
          token, ...this.lab(`${base}.label`), nodeId: node.id, color: 'lookaround',
          description: t(`${base}.long`), shortDescription: t(`${base}.short`),
          children: this.list(node.children), closingToken: ')',
        };
      }
      case 'backReference': {
        const ref = node.ref;
        let item: BreakdownItem;
        if (node.mode === 'pattern') {
          if (ref === 0 || ref === '0') {
            item = {
              token: '(?R)', ...this.lab('construct.subroutine.recursion.label'), nodeId: node.id, color: 'group',
              description: t('construct.subroutine.recursion.long'), shortDescription: t('construct.subroutine.recursion.short'),
            };
          } else {
            const kind = typeof ref === 'string' ? 'named' : 'numeric';
            item = {
              token: typeof ref === 'string' ? `(?&${ref})` : `(?${ref})`, ...this.lab('subroutine.label'), nodeId: node.id,
              color: 'group', description: t(`subroutine.${kind}.long`, { ref }), shortDescription: t(`subroutine.${kind}.short`, { ref }),
            };
          }
        } else {
          const kind = typeof ref === 'string' ? 'named' : 'numeric';
          item = {
            token: typeof ref === 'string' ? `\\k<${ref}>` : `\\${ref}`, ...this.lab('backref.label'), nodeId: node.id,
            color: 'group', description: t(`backref.${kind}.long`, { ref }), shortDescription: t(`backref.${kind}.short`, { ref }),
          };
        }
        return this.withChildQuantifier(item, node);
      }
      case 'conditional': {
        const c = node.condition;
        let condLabel: string;
        if (c.kind === 'groupRef') {
          condLabel = t(`conditional.cond.groupRef.${typeof c.ref === 'string' ? 'named' : 'numeric'}`, { ref: c.ref });
        } else if (c.kind === 'recursion') {
          condLabel = c.ref === null
            ? t('conditional.cond.recursion.any')
            : t(`conditional.cond.recursion.${typeof c.ref === 'string' ? 'named' : 'numeric'}`, { ref: c.ref });
        } else {
          condLabel = t('conditional.cond.lookaround');
        }
        const children: BreakdownItem[] = [{
          token: 'then', ...this.lab('construct.conditional.yes.label'), nodeId: node.id,
          description: t('construct.conditional.yes.long'), shortDescription: t('construct.conditional.yes.short'),
          children: this.list(node.yesBranch),
        }];
        if (node.noBranch && node.noBranch.length > 0) {
          children.push({
            token: 'else', ...this.lab('construct.conditional.no.label'), nodeId: node.id,
            description: t('construct.conditional.no.long'), shortDescription: t('construct.conditional.no.short'),
            children: this.list(node.noBranch),
          });
        }
        return {
          token: '(?(…)…)', ...this.lab('conditional.label'), nodeId: node.id, color: 'choice',
          description: t('conditional.long', { condLabel }), shortDescription: t('conditional.short', { condLabel }), children,
        };
      }
      case 'class': {
        const base = node.negated ? 'construct.class.negated' : 'construct.class.set';
        return {
          token: node.negated ? '[^' : '[', ...this.lab(`${base}.label`), nodeId: node.id, color: 'class',
          description: t(`${base}.long`), shortDescription: t(`${base}.short`),
          children: node.children.map((m) => this.member(m)), closingToken: ']',
        };
      }
      case 'range':
        return {
          token: `${node.from}-${node.to}`, ...this.lab('class.range.label'), nodeId: node.id, color: 'class',
          description: t('class.range.standalone.long', { from: node.from, to: node.to }),
          shortDescription: t('class.range.short', { from: node.from, to: node.to }),
        };
      case 'posix':
        return this.posixItem(node.id, node.name, node.negated);
      case 'unicodeProperty': {
        const neg = node.negated ? '.negated' : '';
        return this.withChildQuantifier({
          token: `\\${node.negated ? 'P' : 'p'}{${node.name}}`, ...this.lab(`unicodeProperty${neg}.label`), nodeId: node.id,
          color: 'class', description: t(`unicodeProperty.classChild${neg}.long`, { name: node.name }),
          shortDescription: t(`unicodeProperty${neg}.short`, { name: node.name }),
        }, node);
      }
      default:
        return { token: '', label: '', description: '', nodeId: (node as RegexNode).id };
    }
  }

  private posixItem(id: string, name: string, negated: boolean): BreakdownItem {
    const t = this.t;
    return {
      token: `[:${negated ? '^' : ''}${name}:]`, ...this.lab(negated ? 'class.posix.negated.label' : 'class.posix.label', { name }),
      nodeId: id, color: 'class', description: t('class.posix.long', { name }), shortDescription: t('class.posix.short', { name }),
    };
  }

  /** A class member: no help topic, class colours. */
  private member(m: RegexNode): BreakdownItem {
    const t = this.t;
    switch (m.type) {
      case 'range':
        return {
          token: `${m.from}-${m.to}`, ...this.lab('class.range.label'), nodeId: m.id, color: 'class',
          description: t('class.range.long', { from: m.from, to: m.to, fromCode: m.from.charCodeAt(0), toCode: m.to.charCodeAt(0) }),
          shortDescription: t('class.range.short', { from: m.from, to: m.to }),
        };
      case 'posix':
        return this.posixItem(m.id, m.name, m.negated);
      case 'unicodeProperty': {
        const neg = m.negated ? '.negated' : '';
        return {
          token: `\\${m.negated ? 'P' : 'p'}{${m.name}}`, ...this.lab(`unicodeProperty${neg}.label`), nodeId: m.id, color: 'class',
          description: t(`unicodeProperty.classChild${neg}.long`, { name: m.name }),
          shortDescription: t(`unicodeProperty${neg}.short`, { name: m.name }),
        };
      }
      case 'character':
        if (m.kind === 'escape') return this.escapeItem(m, `\\${escapeLetter(m)}`, true);
        if (m.value === ' ') {
          return { token: ' ', ...this.lab('character.label'), nodeId: m.id, description: t('character.space.long'), shortDescription: t('character.space.short') };
        }
        return {
          token: m.value, ...this.lab('character.label'), nodeId: m.id,
          description: t('character.single.long', { value: m.value, code: resolve(m.value).charCodeAt(0) }),
          shortDescription: t('character.single.short', { value: m.value }),
        };
      default:
        return { token: jsToken(m), ...this.lab('construct.element.fallback.label'), nodeId: m.id, description: '' };
    }
  }
}

export function buildBreakdown(nodes: RegexNode[], lookup: Lookup, english: Lookup = lookup): BreakdownItem[] {
  return new Builder(lookup, english).list(nodes);
}

/** The topic a double-click opens: the item's own, else the one its English label names, else the label. */
export function helpTopicForItem(item: BreakdownItem): string {
  if (item.helpId) return item.helpId;
  return LABEL_TOPICS[item.englishLabel ?? item.label] ?? item.label;
}
