// The plain-language sentence of a pattern ("matches a digit, followed by …").
//
// Every word comes from the message catalog through the `lookup` the caller
// passes in, so this module stays free of the store and of React. The
// sentence is then shaped by string operations on the looked-up texts
// (articles dropped, nouns pluralised, a leading phrase cut off); those
// operations are written for the English texts and run unchanged on the
// translations, which is why the translations keep the same shapes.
import { generateBody, generateNode } from './generator';
import type {
  CharacterNode, ChoiceNode, ClassNode, Condition, ConditionalNode, GroupNode, LookaroundNode, Quantifier, RegexModel,
  RegexNode,
} from './types';

export type MessageLookup = (key: string, values?: Record<string, string | number>) => string;

/** Sentences longer than this many UTF-16 code units are cut at a space. */
export const DESCRIPTION_LIMIT = 350;

const CONNECTOR_KEYS = [
  'describe.connector.followedBy',
  'describe.connector.then',
  'describe.connector.andThen',
  'describe.connector.next',
] as const;

const FLAG_LABEL_LETTERS = new Set(['g', 'i', 'm', 's', 'u', 'x']);
const SCOPED_FLAG_LETTERS = new Set(['i', 'm', 's', 'u', 'x', 'U']);
const SIMPLE_ESCAPES = new Set(['d', 'w', 's', 'b', 'n', 't', 'r', 'v', 'f', '0']);
const KNOWN_PROPERTIES = new Set([
  'L', 'Letter', 'Ll', 'Lu', 'Lt', 'N', 'Number', 'Nd', 'Nl', 'No', 'P', 'Punctuation', 'S', 'Symbol', 'Sc', 'Z',
  'Separator', 'M', 'Mark', 'C', 'Cc', 'Han', 'Latin', 'Greek', 'Cyrillic', 'Arabic', 'Hebrew', 'Hiragana',
  'Katakana', 'Hangul', 'Devanagari', 'Thai',
]);

const CHOICE_IDIOMS: Record<string, string> = {
  '25[0-5]|2[0-4]\\d|[01]?\\d\\d?': 'describe.choice.idiom.byte',
  '0[1-9]|1[0-2]': 'describe.choice.idiom.month',
  '0[1-9]|[12]\\d|3[01]': 'describe.choice.idiom.day',
  '[01]\\d|2[0-3]': 'describe.choice.idiom.hour',
};

/** A literal's stored value with each backslash escape taken as the character it stands for. */
export function resolveEscapes(value: string): string {
  return value.replace(/\\([\s\S])/g, '$1');
}

function jsText(node: RegexNode): string {
  try {
    return generateNode(node, 'javascript');
  } catch {
    return '';
  }
}

function jsListText(list: RegexNode[]): string {
  try {
    return generateBody({ body: list, flavor: 'javascript' });
  } catch {
    return '';
  }
}

function stripArticle(text: string): string {
  if (text.startsWith('an ')) return text.slice(3);
  if (text.startsWith('a ')) return text.slice(2);
  return text;
}

/** "x", "x or y", "x, y, or z". */
export function orList(items: readonly string[]): string {
  if (items.length === 0) return '';
  if (items.length === 1) return items[0];
  if (items.length === 2) return `${items[0]} or ${items[1]}`;
  return `${items.slice(0, -1).join(', ')}, or ${items[items.length - 1]}`;
}

const COMPLEX_WORDS = new Set(['between', 'exactly', 'either', 'repeated']);

function isSimple(bare: string): boolean {
  const words = bare.split(' ').filter((w) => w !== '');
  if (words.length > 3) return false;
  if (bare.includes(',') || bare.includes('"')) return false;
  if (bare.includes('at least')) return false;
  return !words.some((w) => COMPLEX_WORDS.has(w));
}

function pluralOf(bare: string, simple: boolean): string {
  if (!simple || bare.endsWith('s') || bare.endsWith(')')) return bare;
  if (/[^aeoy]y$/.test(bare)) return bare.slice(0, -1) + 'ies';
  if (/(ch|sh|x)$/.test(bare)) return bare + 'es';
  return bare + 's';
}

/** Everything one description needs: the catalog and the connector counter. */
class Describer {
  private connIdx = 0;
  constructor(private readonly t: MessageLookup) {}

  private nextConnector(): string {
    const key = CONNECTOR_KEYS[this.connIdx % CONNECTOR_KEYS.length];
    this.connIdx += 1;
    return this.t(key);
  }

  private connectorTexts(): string[] {
    return CONNECTOR_KEYS.map((key) => this.t(key));
  }

  quantify(phrase: string, q: Quantifier | null | undefined): string {
    if (!q) return phrase;
    const t = this.t;
    const lazy = q.lazy ? t('describe.quant.lazy') : '';
    const bare = stripArticle(phrase);
    const simple = isSimple(bare);
    const plural = pluralOf(bare, simple);
    const oneOrMore = () =>
      simple
        ? t('describe.quant.oneOrMore.simple', { plural, lazy })
        : t('describe.quant.oneOrMore.complex', { bare, lazy });
    switch (q.kind) {
      case '?':
        return bare.includes('an optional ') ? bare : t('describe.quant.optional', { bare });
      case '*':
        return t('describe.quant.zeroOrMore', { bare, lazy });
      case '+':
        return oneOrMore();
      case 'range': {
        const min = q.min ?? 0;
        const max = q.max;
        if (max !== undefined && max !== null && min === max) {
          if (min === 1) return bare;
          return simple
            ? t('describe.quant.exact.simple', { n: min, plural })
            : t('describe.quant.exact.complex', { bare, n: min });
        }
        if (max === undefined || max === null) {
          if (min === 1) return oneOrMore();
          return simple
            ? t('describe.quant.atLeast.simple', { n: min, plural, lazy })
            : t('describe.quant.atLeast.complex', { bare, n: min, lazy });
        }
        return simple
          ? t('describe.quant.range.simple', { min, max, plural, lazy })
          : t('describe.quant.range.complex', { bare, min, max, lazy });
      }
      default:
        return phrase;
    }
  }

  sequence(list: RegexNode[]): string {
    const t = this.t;
    if (list.length === 0) return t('describe.nothing');
    const first = list.findIndex((n) => n.type === 'lookaround' && n.kind === 'lookahead');
    if (first >= 0) {
      let end = first;
      while (end < list.length && list[end].type === 'lookaround' && (list[end] as LookaroundNode).kind === 'lookahead') end++;
      const run = list.slice(first, end) as LookaroundNode[];
      const requirements = run.map((look) => this.requirement(look));
      const wrapper = t('describe.requirements.wrapper', { items: requirements.join('; ') });
      const rest = [...list.slice(0, first), ...list.slice(end)];
      if (rest.length === 0) return wrapper;
      return `${this.plainSequence(rest)} ${wrapper}`;
    }
    return this.plainSequence(list);
  }

  private requirement(look: LookaroundNode): string {
    let text = this.sequence(look.children);
    const connectors = this.connectorTexts();
    // The "anything first" of a password-rule lookahead (.*) says nothing a
    // reader needs; in a requirement only what follows it counts.
    const repeated = this.t('describe.quant.zeroOrMore', { bare: this.t('describe.character.dot.bare'), lazy: '' });
    const leads = [this.t('describe.character.dot.zeroOrMore', { lazy: '' }), `any ${repeated}`, repeated];
    for (const lead of leads) {
      if (!text.startsWith(lead)) continue;
      const after = text.slice(lead.length);
      const connector = connectors.find((c) => after.startsWith(c));
      if (connector !== undefined) text = after.slice(connector.length);
      break;
    }
    text = stripArticle(text);
    const lead = look.negated ? this.t('describe.requirements.no') : this.t('describe.requirements.atLeastOne');
    return `${lead} ${text}`;
  }

  private plainSequence(list: RegexNode[]): string {
    const summary = this.repetitionSummary(list);
    if (summary !== null) return summary;
    const parts: string[] = [];
    let run: string | null = null;
    const flush = () => {
      if (run === null) return;
      parts.push(this.literalText(run));
      run = null;
    };
    for (const node of list) {
      if (node.type === 'character' && node.kind === 'literal' && !node.quantifier) {
        run = (run ?? '') + resolveEscapes(node.value);
        continue;
      }
      flush();
      parts.push(this.node(node));
    }
    flush();
    let out = parts[0];
    for (let i = 1; i < parts.length; i++) out += this.nextConnector() + parts[i];
    return out;
  }

  private literalText(text: string): string {
    if (text === ' ') return this.t('describe.literal.space');
    if (text.length === 1) return this.t('describe.literal.singleChar', { value: text });
    return this.t('describe.literal.string', { value: text });
  }

  private repetitionSummary(list: RegexNode[]): string | null {
    let start = 0;
    while (start < list.length && list[start].type === 'anchor') start++;
    let end = list.length;
    while (end > start && list[end - 1].type === 'anchor') end--;
    const middle = list.slice(start, end);
    if (middle.length < 5) return null;
    const sepNode = middle[1];
    if (sepNode.type !== 'character' || sepNode.kind !== 'literal' || sepNode.quantifier) return null;
    const sepRaw = sepNode.value;
    const unit = jsText(middle[0]);
    let count = 1;
    let used = 1;
    while (used + 1 < middle.length) {
      const sep = middle[used];
      const next = middle[used + 1];
      if (sep.type !== 'character' || sep.kind !== 'literal' || sep.quantifier || sep.value !== sepRaw) break;
      if (jsText(next) !== unit) break;
      count++;
      used += 2;
    }
    if (count < 3) return null;
    const t = this.t;
    const connectors = this.connectorTexts();
    let out = '';
    const startAnchors = list.slice(0, start);
    if (startAnchors.length > 0) out += startAnchors.map((a) => this.node(a)).join(', ') + connectors[0];
    out += t('describe.repetition.summary', {
      n: count,
      desc: stripArticle(this.node(middle[0])),
      sep: resolveEscapes(sepRaw),
    });
    const remaining = middle.slice(used);
    if (remaining.length > 0) {
      const connector = this.nextConnector();
      out += connector + this.sequence(remaining);
    }
    const endAnchors = list.slice(end);
    if (endAnchors.length > 0) out += connectors[1] + endAnchors.map((a) => this.node(a)).join(' and ');
    return out;
  }

  node(node: RegexNode): string {
    const t = this.t;
    switch (node.type) {
      case 'character':
        return this.character(node);
      case 'group':
        return this.quantify(this.groupPrefix(node) + this.sequence(node.children), node.quantifier);
      case 'choice':
        return this.choice(node);
      case 'anchor':
        return t(`describe.anchor.${node.kind}`);
      case 'lookaround': {
        const key = node.kind === 'lookahead'
          ? node.negated ? 'describe.lookaround.notFollowedBy' : 'describe.lookaround.followedBy'
          : node.negated ? 'describe.lookaround.notPrecededBy' : 'describe.lookaround.precededBy';
        return `${t(key)} ${this.sequence(node.children)}`;
      }
      case 'backReference': {
        const ref = node.ref;
        let text: string;
        if (node.mode === 'pattern') {
          if (ref === 0 || ref === '0') text = t('describe.backref.pattern.whole');
          else if (typeof ref === 'string') text = t('describe.backref.pattern.named', { ref });
          else text = t('describe.backref.pattern.numbered', { ref });
        } else if (typeof ref === 'string') {
          text = t('describe.backref.text.named', { ref });
        } else {
          text = t('describe.backref.text.numbered', { ref });
        }
        return this.quantify(text, node.quantifier);
      }
      case 'conditional':
        return this.quantify(this.conditional(node), node.quantifier);
      case 'class':
        return this.quantify(this.classPhrase(node), node.quantifier);
      case 'range':
        return this.rangePhrase(node.from, node.to);
      case 'posix':
        return t(node.negated ? 'describe.class.posix.neg' : 'describe.class.posix.pos', { name: node.name });
      case 'unicodeProperty':
        return this.quantify(this.propertyPhrase(node.name, node.negated), node.quantifier);
      default:
        return '';
    }
  }

  private character(node: CharacterNode): string {
    const t = this.t;
    if (node.kind === 'literal') {
      const value = resolveEscapes(node.value);
      const text = value === ' ' ? t('describe.character.spaceLiteral') : t('describe.character.literal', { value });
      return this.quantify(text, node.quantifier);
    }
    if (node.kind === 'dot') {
      const q = node.quantifier;
      const lazy = q?.lazy ? t('describe.quant.lazy') : '';
      if (q?.kind === '*') return t('describe.character.dot.zeroOrMore', { lazy });
      if (q?.kind === '+') return t('describe.character.dot.oneOrMore', { lazy });
      if (q) return this.quantify(t('describe.character.dot.bare'), q);
      return t('describe.character.dot.any');
    }
    return this.quantify(this.escapePhrase(node.value, node.negated), node.quantifier);
  }

  escapePhrase(value: string, negated: boolean): string {
    const t = this.t;
    const prop = /^([pP])\{(.*)\}$/s.exec(value);
    if (prop) return this.propertyPhrase(prop[2], prop[1] === 'P');
    if (value === 'X') return t('describe.escape.X');
    if (value === 'R') return t('describe.escape.R');
    const lower = value.toLowerCase();
    if (SIMPLE_ESCAPES.has(lower)) {
      const neg = negated || (value !== lower);
      return t(`describe.escape.${lower}.${neg ? 'neg' : 'pos'}`);
    }
    return t('describe.escape.fallback', { value });
  }

  propertyPhrase(name: string, negated: boolean): string {
    const t = this.t;
    if (KNOWN_PROPERTIES.has(name)) {
      const label = t(`describe.unicode.${name}`);
      return t(negated ? 'describe.unicode.knownNeg' : 'describe.unicode.knownPos', { label });
    }
    return t(negated ? 'describe.unicode.unknownNeg' : 'describe.unicode.unknownPos', { name });
  }

  rangePhrase(from: string, to: string): string {
    const t = this.t;
    const lower = /^[a-z]$/;
    const upper = /^[A-Z]$/;
    const digit = /^[0-9]$/;
    if (lower.test(from) && lower.test(to)) {
      return from === 'a' && to === 'z' ? t('describe.range.lowercaseLetter') : t('describe.range.letterFromTo', { from, to });
    }
    if (upper.test(from) && upper.test(to)) {
      return from === 'A' && to === 'Z'
        ? t('describe.range.uppercaseLetter')
        : t('describe.range.uppercaseLetterFromTo', { from, to });
    }
    if (digit.test(from) && digit.test(to)) {
      return from === '0' && to === '9' ? t('describe.range.digit') : t('describe.range.digitFromTo', { from, to });
    }
    return t('describe.range.through', { from, to });
  }

  private classPhrase(node: ClassNode): string {
    const t = this.t;
    const members = node.children;
    if (!node.negated && members.length > 0 && members.every((m) => m.type === 'range')) {
      const spans = members.map((m) => (m.type === 'range' ? `${m.from}-${m.to}` : ''));
      const one = spans.length === 1 ? spans[0] : null;
      if (one === 'a-z') return t('describe.class.lowercaseLetter');
      if (one === 'A-Z') return t('describe.class.uppercaseLetter');
      if (one === '0-9') return t('describe.class.digit');
      if (spans.length === 2 && spans.includes('a-z') && spans.includes('A-Z')) return t('describe.class.letter');
    }
    const phrases = members.map((m) => this.memberPhrase(m));
    if (node.negated) {
      if (phrases.length > 5) return t('describe.class.exceptMany');
      return t('describe.class.except', { items: orList(phrases) });
    }
    return orList(phrases);
  }

  private memberPhrase(member: RegexNode): string {
    const t = this.t;
    switch (member.type) {
      case 'range':
        return this.rangePhrase(member.from, member.to);
      case 'posix':
        return t(member.negated ? 'describe.class.posix.neg' : 'describe.class.posix.pos', { name: member.name });
      case 'unicodeProperty':
        return t(member.negated ? 'describe.class.unicode.neg' : 'describe.class.unicode.pos', { name: member.name });
      case 'character':
        if (member.kind === 'escape') return this.escapePhrase(member.value, member.negated);
        return t('describe.class.literal', { value: member.value });
      default:
        return jsText(member);
    }
  }

  private groupPrefix(node: GroupNode): string {
    const t = this.t;
    let prefix = '';
    switch (node.kind) {
      case 'capturing':
        prefix = t('describe.group.captured');
        break;
      case 'named':
        prefix = t('describe.group.namedCaptured', { name: node.name });
        break;
      case 'atomic':
        prefix = t('describe.group.atomic');
        break;
      case 'branchReset':
        prefix = t('describe.group.branchReset');
        break;
      case 'balancing':
        prefix = t('describe.group.balancing', { name: node.name });
        break;
      default:
        break;
    }
    if (node.kind === 'nonCapturing' && (node.flagsOn || node.flagsOff)) {
      const labels = (letters: string) =>
        orList([...letters].map((l) => (SCOPED_FLAG_LETTERS.has(l) ? t(`describe.flag.scoped.${l}`) : l)));
      const on = node.flagsOn ? t('describe.group.flagsOn', { labels: labels(node.flagsOn) }) : '';
      const off = node.flagsOff ? t('describe.group.flagsOff', { labels: labels(node.flagsOff) }) : '';
      const flagText = on && off ? t('describe.group.flagsJoin', { on, off }) : on || off;
      prefix += t('describe.group.scopedFlags', { flagText });
    }
    return prefix;
  }

  private choice(node: ChoiceNode): string {
    const t = this.t;
    let whole = jsText(node);
    if (whole.startsWith('(?:')) whole = whole.slice(3);
    if (whole.endsWith(')')) whole = whole.slice(0, -1);
    const idiom = CHOICE_IDIOMS[whole];
    if (idiom) return this.quantify(t(idiom), node.quantifier);
    const seen = new Set<string>();
    const descriptions: string[] = [];
    for (const branch of node.branches) {
      const description = this.sequence(branch);
      const text = jsListText(branch);
      if (seen.has(text)) continue;
      seen.add(text);
      descriptions.push(description);
    }
    let phrase: string;
    if (descriptions.length === 1) {
      phrase = descriptions[0];
    } else if (descriptions.length > 4) {
      phrase = descriptions.every((d) => d.length < 30)
        ? t('describe.choice.oneOf', { items: descriptions.join(', ') })
        : t('describe.choice.eitherWithMore', {
          first: descriptions[0], second: descriptions[1], n: descriptions.length - 2,
        });
    } else {
      phrase = t('describe.choice.either', { first: descriptions[0] ?? '', rest: descriptions.slice(1).join(' or ') });
    }
    return this.quantify(phrase, node.quantifier);
  }

  private condition(cond: Condition): string {
    const t = this.t;
    switch (cond.kind) {
      case 'groupRef':
        return typeof cond.ref === 'string'
          ? t('describe.conditional.cond.groupRefNamed', { ref: cond.ref })
          : t('describe.conditional.cond.groupRefNumbered', { ref: cond.ref });
      case 'recursion':
        if (cond.ref === null) return t('describe.conditional.cond.recursionAny');
        return typeof cond.ref === 'string'
          ? t('describe.conditional.cond.recursionNamed', { ref: cond.ref })
          : t('describe.conditional.cond.recursionNumbered', { ref: cond.ref });
      case 'lookaround':
        return t('describe.conditional.cond.lookaround', { pattern: jsText(cond.node) });
      default:
        return '';
    }
  }

  private conditional(node: ConditionalNode): string {
    const t = this.t;
    const cond = this.condition(node.condition);
    const yes = this.sequence(node.yesBranch);
    const phrase = node.noBranch
      ? t('describe.conditional.ifThenElse', { cond, yes, no: this.sequence(node.noBranch) })
      : t('describe.conditional.ifThen', { cond, yes });
    return t('describe.conditional.wrapper', { phrase });
  }
}

/** The sentence (and, with flags, a second line naming them) for a pattern body. */
export function describePattern(body: RegexNode[], flags: readonly string[], lookup: MessageLookup): string {
  if (body.length === 0) return lookup('describe.empty');
  const describer = new Describer(lookup);
  let sentence = lookup('describe.matches') + describer.sequence(body) + '.';
  if (sentence.length > DESCRIPTION_LIMIT) {
    const space = sentence.lastIndexOf(' ', DESCRIPTION_LIMIT);
    const cut = space > 0 ? space : DESCRIPTION_LIMIT;
    const n = sentence.length - cut;
    sentence = sentence.slice(0, cut) + lookup('describe.truncated', { n });
  }
  if (flags.length > 0) {
    const labels = flags.map((f) => (FLAG_LABEL_LETTERS.has(f) ? lookup(`describe.flag.label.${f}`) : f)).join(', ');
    sentence += '\n' + lookup('describe.flags', { labels });
  }
  return sentence;
}

/** The plain-language description of the whole model: its body and flags. */
export function describeModel(model: Pick<RegexModel, 'body' | 'flags'>, lookup: MessageLookup): string {
  return describePattern(model.body, model.flags, lookup);
}

/** One node's phrase on its own (a fresh connector count), for tooltips and overlays. */
export function describeNodePhrase(node: RegexNode, lookup: MessageLookup): string {
  return new Describer(lookup).node(node);
}
