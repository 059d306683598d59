// The 21 flavours the interface knows: their labels, spelling traits and the
// flag letters each one offers. Read-only tables shared by the whole interface.

export const FLAVOR_ORDER = [
  'javascript', 'typescript', 'python', 'java', 'csharp', 'php', 'go', 'rust', 'swift', 'kotlin', 'ruby',
  'postgresql', 'mysql', 'shell', 'r', 'dart', 'scala', 'perl', 'elixir', 'groovy', 'clojure',
] as const;

export type FlavorId = (typeof FLAVOR_ORDER)[number];

export type HiddenTokenType = 'lookaround' | 'backref';
export type UnicodeScriptStyle = 'long' | 'dotnet' | 'short';

export interface FlavorInfo {
  id: FlavorId;
  label: string;
  fullLabel: string;
  slash: boolean;
  hiddenTokenTypes: HiddenTokenType[];
  namedGroupPrefix: '' | 'P';
  possessiveQuantifiers: boolean;
  unicodeScriptStyle: UnicodeScriptStyle;
  /**
   * Whether inline flags may scope a group, `(?i:…)`. Without them (the
   * advanced expressions of PostgreSQL) flags stand only at the very start of
   * the pattern, `(?i)`.
   */
  scopedFlags: boolean;
}

type Row = [FlavorId, string, string, boolean, HiddenTokenType[], '' | 'P', boolean, UnicodeScriptStyle, boolean?];

const NONE: HiddenTokenType[] = [];
const NO_LOOK_NO_REF: HiddenTokenType[] = ['lookaround', 'backref'];

const ROWS: Row[] = [
  ['javascript', 'JS', 'JavaScript', true, NONE, '', false, 'long'],
  ['typescript', 'TS', 'TypeScript', true, NONE, '', false, 'long'],
  ['python', 'Python', 'Python', false, NONE, 'P', false, 'short'],
  ['java', 'Java', 'Java', false, NONE, '', true, 'dotnet'],
  ['csharp', 'C#', 'C# (.NET)', false, NONE, '', true, 'dotnet'],
  ['php', 'PHP', 'PHP', true, NONE, '', true, 'short'],
  ['go', 'Go', 'Go', false, NO_LOOK_NO_REF, 'P', false, 'short'],
  ['rust', 'Rust', 'Rust', false, NO_LOOK_NO_REF, 'P', false, 'short'],
  ['swift', 'Swift', 'Swift', false, NONE, '', true, 'short'],
  ['kotlin', 'Kotlin', 'Kotlin (JVM)', false, NONE, '', true, 'dotnet'],
  ['ruby', 'Ruby', 'Ruby', true, NONE, '', false, 'short'],
  ['postgresql', 'pgSQL', 'PostgreSQL', false, NONE, '', false, 'short', false],
  ['mysql', 'MySQL', 'MySQL (ICU)', false, NONE, '', true, 'short'],
  ['shell', 'Shell', 'Shell (grep/sed/awk)', false, NO_LOOK_NO_REF, '', false, 'short'],
  ['r', 'R', 'R (PCRE)', false, NONE, '', true, 'short'],
  ['dart', 'Dart', 'Dart', false, NONE, '', false, 'long'],
  ['scala', 'Scala', 'Scala', false, NONE, '', true, 'dotnet'],
  ['perl', 'Perl', 'Perl', true, NONE, '', true, 'short'],
  ['elixir', 'Elixir', 'Elixir', false, NONE, '', true, 'short'],
  ['groovy', 'Groovy', 'Groovy', false, NONE, '', true, 'dotnet'],
  ['clojure', 'Clojure', 'Clojure', false, NONE, '', true, 'dotnet'],
];

export const FLAVOR_INFO: Readonly<Record<FlavorId, FlavorInfo>> = Object.freeze(
  Object.fromEntries(
    ROWS.map(([id, label, fullLabel, slash, hiddenTokenTypes, namedGroupPrefix, possessiveQuantifiers, unicodeScriptStyle, scopedFlags = true]) => [
      id,
      Object.freeze({ id, label, fullLabel, slash, hiddenTokenTypes, namedGroupPrefix, possessiveQuantifiers, unicodeScriptStyle, scopedFlags }),
    ]),
  ) as Record<FlavorId, FlavorInfo>,
);

export const FLAVOR_LABELS: Readonly<Record<FlavorId, string>> = Object.freeze(
  Object.fromEntries(ROWS.map(([id, label]) => [id, label])) as Record<FlavorId, string>,
);

export function isFlavorId(value: unknown): value is FlavorId {
  return typeof value === 'string' && Object.prototype.hasOwnProperty.call(FLAVOR_INFO, value);
}

// Flavour names as other programs and people write them: the identifier or
// either label, in any case.
const FLAVOR_BY_NAME: ReadonlyMap<string, FlavorId> = new Map(
  ROWS.flatMap(([id, label, fullLabel]) => [label, fullLabel, id].map((name) => [name.toLowerCase(), id] as const)),
);

/**
 * The flavour a name from outside (a link, an imported file) means: an
 * identifier or label in any case; anything else is the default flavour,
 * javascript, as a flavour the interface does not know cannot be edited.
 */
export function flavorFromName(name: string | null | undefined): FlavorId {
  return FLAVOR_BY_NAME.get((name ?? '').trim().toLowerCase()) ?? 'javascript';
}

export function flavorInfo(id: string): FlavorInfo | undefined {
  return isFlavorId(id) ? FLAVOR_INFO[id] : undefined;
}

export type FlagEntry = readonly [letter: string, description: string];

const JS_FLAGS: FlagEntry[] = [
  ['g', 'Global — find all matches'],
  ['i', 'Ignore case'],
  ['m', 'Multiline — ^ and $ match line boundaries'],
  ['s', 'DotAll — dot matches newlines too'],
  ['u', 'Unicode — enable full Unicode support'],
];
const JVM_FLAGS: FlagEntry[] = [
  ['i', 'Case insensitive (CASE_INSENSITIVE)'],
  ['m', 'Multiline (MULTILINE)'],
  ['s', 'DotAll (DOTALL)'],
  ['x', 'Comments — whitespace ignored (COMMENTS)'],
];
const RUST_R_FLAGS: FlagEntry[] = [
  ['i', 'Case insensitive'],
  ['m', 'Multiline — ^ and $ match line boundaries'],
  ['s', 'DotAll — dot matches newlines'],
  ['x', 'Extended — whitespace ignored'],
];

export const FLAVOR_FLAGS: Readonly<Record<FlavorId, readonly FlagEntry[]>> = Object.freeze({
  javascript: JS_FLAGS,
  typescript: JS_FLAGS,
  php: [
    ['i', 'Case insensitive'],
    ['m', 'Multiline — ^ and $ match line boundaries'],
    ['s', 'DotAll — dot matches newlines (PCRE s)'],
    ['u', 'Unicode — UTF-8 mode'],
    ['x', 'Extended — whitespace ignored, # comments allowed'],
  ],
  perl: [
    ['g', 'Global — find all matches'],
    ['i', 'Case insensitive'],
    ['m', 'Multiline — ^ and $ match line boundaries'],
    ['s', 'DotAll — dot matches newlines'],
    ['x', 'Extended — whitespace ignored, # comments allowed'],
  ],
  ruby: [
    ['i', 'Case insensitive'],
    ['m', 'DotAll — dot matches newlines (Ruby m = dotAll, not multiline)'],
    ['x', 'Extended — whitespace ignored, # comments allowed'],
  ],
  python: [
    ['i', 'Ignore case (re.IGNORECASE)'],
    ['m', 'Multiline — ^ and $ match line boundaries (re.MULTILINE)'],
    ['s', 'DotAll — dot matches newlines (re.DOTALL)'],
    ['x', 'Verbose — whitespace ignored, # comments allowed (re.VERBOSE)'],
  ],
  java: JVM_FLAGS,
  scala: JVM_FLAGS,
  kotlin: JVM_FLAGS,
  groovy: JVM_FLAGS,
  clojure: JVM_FLAGS,
  csharp: [
    ['i', 'Ignore case (IgnoreCase)'],
    ['m', 'Multiline (Multiline)'],
    ['s', 'DotAll (Singleline)'],
    ['x', 'Ignore whitespace (IgnorePatternWhitespace)'],
  ],
  rust: RUST_R_FLAGS,
  r: RUST_R_FLAGS,
  elixir: [
    ['i', 'Case insensitive'],
    ['m', 'Multiline — ^ and $ match line boundaries'],
    ['s', 'DotAll — dot matches newlines'],
    ['u', 'Unicode — UTF-8 mode'],
    ['x', 'Extended — whitespace ignored, # comments allowed'],
  ],
  go: [
    ['i', 'Case insensitive'],
    ['m', 'Multiline — ^ and $ match line boundaries'],
    ['s', 'DotAll — dot matches newlines'],
    ['U', 'Ungreedy — swap greedy / lazy defaults'],
  ],
  dart: [
    ['g', 'Global — find all matches (allMatches)'],
    ['i', 'Case insensitive (caseSensitive: false)'],
    ['m', 'Multiline (multiLine: true)'],
    ['s', 'DotAll — dot matches newlines (dotAll: true)'],
    ['u', 'Unicode (unicode: true)'],
  ],
  mysql: [
    ['c', 'Case sensitive (overrides collation)'],
    ['i', 'Case insensitive'],
    ['m', 'Multiline — ^ and $ match line boundaries'],
    ['n', 'DotAll — dot matches newlines'],
    ['u', 'Unix line endings only (\\n)'],
  ],
  postgresql: [
    ['i', 'Case insensitive'],
    ['n', 'Newline-sensitive (^/$ match line boundaries, . excludes \\n)'],
    ['x', 'Expanded — whitespace ignored, # comments allowed'],
  ],
  shell: [
    ['i', 'Case insensitive (grep -i / awk IGNORECASE)'],
    ['E', 'ERE mode (grep -E / sed -E) — default for this flavor'],
    ['g', 'Global — replace all matches per line (sed: /g flag)'],
  ],
  swift: [],
});

/** English flag description → message key of its translation. */
export const FLAG_MESSAGE_KEYS: Readonly<Record<string, string>> = Object.freeze({
  'Global — find all matches': 'ui.flag.global',
  'Ignore case': 'ui.flag.ignoreCase',
  'Multiline — ^ and $ match line boundaries': 'ui.flag.multiline',
  'DotAll — dot matches newlines too': 'ui.flag.dotAllJs',
  'Unicode — enable full Unicode support': 'ui.flag.unicode',
  'Case insensitive': 'ui.flag.caseInsensitive',
  'DotAll — dot matches newlines (PCRE s)': 'ui.flag.dotAllPcre',
  'Unicode — UTF-8 mode': 'ui.flag.unicodeUtf8',
  'Extended — whitespace ignored, # comments allowed': 'ui.flag.extended',
  'DotAll — dot matches newlines': 'ui.flag.dotAll',
  'DotAll — dot matches newlines (Ruby m = dotAll, not multiline)': 'ui.flag.dotAllRuby',
  'Ignore case (re.IGNORECASE)': 'ui.flag.iCasePython',
  'Multiline — ^ and $ match line boundaries (re.MULTILINE)': 'ui.flag.multilinePython',
  'DotAll — dot matches newlines (re.DOTALL)': 'ui.flag.dotAllPython',
  'Verbose — whitespace ignored, # comments allowed (re.VERBOSE)': 'ui.flag.verbosePython',
  'Case insensitive (CASE_INSENSITIVE)': 'ui.flag.iCaseJava',
  'Multiline (MULTILINE)': 'ui.flag.multilineJava',
  'DotAll (DOTALL)': 'ui.flag.dotAllJava',
  'Comments — whitespace ignored (COMMENTS)': 'ui.flag.commentsJava',
  'Ignore case (IgnoreCase)': 'ui.flag.iCaseCSharp',
  'Multiline (Multiline)': 'ui.flag.multilineCSharp',
  'DotAll (Singleline)': 'ui.flag.dotAllCSharp',
  'Ignore whitespace (IgnorePatternWhitespace)': 'ui.flag.ignoreWhitespaceCSharp',
  'Extended — whitespace ignored': 'ui.flag.extendedShort',
  'Ungreedy — swap greedy / lazy defaults': 'ui.flag.ungreedyGo',
  'Global — find all matches (allMatches)': 'ui.flag.globalDart',
  'Case insensitive (caseSensitive: false)': 'ui.flag.iCaseDart',
  'Multiline (multiLine: true)': 'ui.flag.multilineDart',
  'DotAll — dot matches newlines (dotAll: true)': 'ui.flag.dotAllDart',
  'Unicode (unicode: true)': 'ui.flag.unicodeDart',
  'Case sensitive (overrides collation)': 'ui.flag.caseSensitiveMysql',
  'Unix line endings only (\\n)': 'ui.flag.unixLineEndingsMysql',
  'Newline-sensitive (^/$ match line boundaries, . excludes \\n)': 'ui.flag.newlineSensitivePostgres',
  'Expanded — whitespace ignored, # comments allowed': 'ui.flag.expandedPostgres',
  'Case insensitive (grep -i / awk IGNORECASE)': 'ui.flag.iCaseShell',
  'ERE mode (grep -E / sed -E) — default for this flavor': 'ui.flag.eShellEre',
  'Global — replace all matches per line (sed: /g flag)': 'ui.flag.gShellGlobal',
});

/**
 * The shown text of a flag description. The catalogue lookup is passed in so
 * that this table stays free of the interface's message machinery; a lookup
 * that knows no text answers undefined or the key itself.
 */
export function describeFlag(description: string, lookup?: (key: string) => string | undefined): string {
  const key = FLAG_MESSAGE_KEYS[description];
  if (!key || !lookup) return description;
  const text = lookup(key);
  return text === undefined || text === key ? description : text;
}

/** The flag letters a flavour offers; empty for swift and unknown ids. */
export function allowedFlags(flavor: string): Set<string> {
  return new Set(isFlavorId(flavor) ? FLAVOR_FLAGS[flavor].map(([letter]) => letter) : []);
}

/** Keeps the letters the flavour offers, in their order. */
export function filterFlags(flags: readonly string[], flavor: string): string[] {
  const allowed = allowedFlags(flavor);
  return flags.filter((f) => allowed.has(f));
}
