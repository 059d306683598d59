// What the help panel lists: the syntax topics with the flavours that show
// them, the flag letters of a flavour, the shortcuts and the tips. Texts are
// message keys; the panel looks them up.
import { FLAVOR_FLAGS, describeFlag, isFlavorId } from '../../model/flavors';

export interface HelpTopic {
  id: string;
  tokenKey: string;
  labelKey: string;
  descKey: string;
  /** Flavours that show the topic; undefined for all. */
  flavors?: readonly string[];
}

const list = (text: string) => text.split(' ');
const PCRE_JVM = list('php perl ruby java scala kotlin groovy clojure elixir');
const STRINGS = list('php perl ruby python java csharp r elixir scala kotlin groovy clojure go rust');
const LOOKAROUND = list('php perl ruby python java csharp r elixir scala kotlin groovy clojure javascript typescript rust');

function topic(id: string, flavors?: readonly string[], labelKey?: string): HelpTopic {
  return { id, tokenKey: `help.${id}.token`, labelKey: labelKey ?? `help.${id}.label`, descKey: `help.${id}.desc`, flavors };
}

export const HELP_TOPICS: readonly HelpTopic[] = [
  topic('literal'),
  topic('dot', undefined, 'construct.dot.label'),
  topic('word'),
  topic('digit'),
  topic('whitespace'),
  topic('tab'),
  topic('newline'),
  topic('horizontal', PCRE_JVM),
  topic('vertical', PCRE_JVM),
  topic('escape'),
  topic('grapheme', list('php perl ruby java elixir scala kotlin groovy clojure'), 'construct.esc.X.label'),
  topic('lineBreak', list('php perl ruby java elixir scala kotlin groovy clojure'), 'construct.esc.R.label'),
  topic('class'),
  topic('range'),
  topic('posix', list('php perl ruby java scala kotlin groovy clojure r elixir rust')),
  topic('classIntersection', list('java ruby rust scala kotlin groovy clojure')),
  topic('unicode', list('javascript typescript php perl ruby java csharp r elixir scala kotlin groovy clojure rust go'), 'unicodeProperty.label'),
  topic('anchor'),
  topic('startString', STRINGS, 'construct.anchor.startOfString.label'),
  topic('endString', STRINGS, 'construct.anchor.endOfString.label'),
  topic('boundary', undefined, 'construct.anchor.wordBoundary.label'),
  topic('matchStart', list('php perl ruby java csharp elixir scala kotlin groovy clojure'), 'construct.anchor.matchStart.label'),
  topic('matchReset', list('php perl ruby elixir'), 'construct.anchor.matchReset.label'),
  topic('group'),
  topic('noncapture', undefined, 'construct.group.nonCapturing.label'),
  topic('named'),
  topic('atomic', list('php perl ruby java csharp elixir python rust scala kotlin groovy clojure'), 'construct.group.atomic.label'),
  topic('branchReset', list('php perl ruby elixir'), 'construct.group.branchReset.label'),
  topic('balancing', ['csharp']),
  topic('scopedFlags', list('php perl ruby python java csharp elixir scala kotlin groovy clojure rust')),
  topic('alternation', undefined, 'choice.label'),
  topic('conditional', list('php perl csharp python ruby elixir'), 'conditional.label'),
  topic('lookaround', LOOKAROUND),
  topic('backref', LOOKAROUND, 'backref.label'),
  topic('subroutine', list('php perl ruby elixir'), 'subroutine.label'),
  topic('quantifier', undefined, 'quantifier.label'),
];

export const HELP_TOPIC_IDS: ReadonlySet<string> = new Set(HELP_TOPICS.map((t) => t.id));

export function topicsFor(flavor: string): HelpTopic[] {
  return HELP_TOPICS.filter((t) => !t.flavors || t.flavors.includes(flavor));
}

const DEFAULT_FLAG_LETTERS = ['g', 'i', 'm', 's', 'u', 'x'];

/** The flavour's flag letters in table order; a flavour without flags gets the common six. */
export function flagLettersFor(flavor: string): string[] {
  const entries = isFlavorId(flavor) ? FLAVOR_FLAGS[flavor] : undefined;
  if (!entries || entries.length === 0) return DEFAULT_FLAG_LETTERS;
  return entries.map(([letter]) => letter);
}

const GENERAL_FLAG_TEXTS = new Set(['g', 'i', 'm', 's', 'u', 'x', 'U']);

/**
 * The text of a flag row. The letters c, n and E mean different things per
 * flavour (MySQL's n is dotAll, PostgreSQL's n is newline-sensitive), so
 * they show the flavour's own flag description instead of a general text.
 */
export function flagDescription(letter: string, flavor: string, lookup: (key: string) => string): string {
  if (GENERAL_FLAG_TEXTS.has(letter)) return lookup(`help.flag.${letter}.desc`);
  const entry = isFlavorId(flavor) ? FLAVOR_FLAGS[flavor].find(([l]) => l === letter) : undefined;
  return entry ? describeFlag(entry[1], lookup) : letter;
}

export const SHORTCUTS: readonly { keys: string; descKey: string }[] = [
  { keys: '⌘Z', descKey: 'help.shortcut.undo' },
  { keys: '⌘⇧Z', descKey: 'help.shortcut.redo' },
  { keys: '⌘C', descKey: 'help.shortcut.copy' },
  { keys: '⌘V', descKey: 'help.shortcut.paste' },
  { keys: '⌘D', descKey: 'help.shortcut.duplicate' },
  { keys: '⌫ / Del', descKey: 'help.shortcut.delete' },
  { keys: '⌘1-⌘8', descKey: 'help.shortcut.openPanel' },
  { keys: '⌘0', descKey: 'help.shortcut.closePanel' },
  { keys: '⌘,', descKey: 'help.shortcut.settings' },
];

export const TIPS: readonly { titleKey: string; bodyKey: string }[] = ['startSimple', 'useAnchors', 'beSpecific', 'lazy'].map(
  (id) => ({ titleKey: `help.tip.${id}.title`, bodyKey: `help.tip.${id}.body` }),
);

export const HELP_TABS = ['syntax', 'flags', 'shortcuts', 'tips'] as const;
export type HelpTab = (typeof HELP_TABS)[number];
