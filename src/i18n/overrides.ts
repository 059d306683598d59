// User translation overrides: one language's replacement texts, checked
// strictly when a file is imported, kept in page storage (never mirrored to
// settings.json) and laid over the shipped catalogs at every start.
//
// Override texts are plain text. They are formatted as ICU messages with
// tags left as written and rendered by React as text, so markup in them is
// never interpreted; script-like values are refused all the same, since a
// template travels between people.
import { createIntl } from 'react-intl';
import { readRaw, writeRaw } from '../state/storage';
import { isLocale, siblingKeys, supportedLocales, type Catalog, type Locale } from './catalog';

export interface TranslationOverride {
  messages: Record<string, string>;
  name?: string;
  generatedAt?: string;
}

export type TranslationOverrides = Partial<Record<Locale, TranslationOverride>>;

export type TranslationParse =
  | { ok: true; locale: Locale; override: TranslationOverride }
  | { ok: false; reason: string };

export const OVERRIDES_KEY = 'tb-custom-translations';
export const MAX_MESSAGES = 10_000;
export const MAX_MESSAGE_LENGTH = 8_192;
export const MAX_FILE_BYTES = 2_097_152;
/** Never taken from a file nor written to a template. */
export const EXCLUDED_KEY = 'ui.about.copyright';

const UNSAFE_TEXT = /<\s*script|javascript\s*:|on\w+\s*=/i;

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

/** A messages object: at most 10,000 entries of non-empty keys to texts of at most 8,192 code units. */
export function isMessagesShape(value: unknown): value is Record<string, string> {
  if (!isObject(value)) return false;
  const entries = Object.entries(value);
  if (entries.length > MAX_MESSAGES) return false;
  return entries.every(([k, v]) => k !== '' && typeof v === 'string' && v.length <= MAX_MESSAGE_LENGTH);
}

function isStoredOverride(value: unknown): value is TranslationOverride {
  return (
    isObject(value) &&
    isMessagesShape(value.messages) &&
    (value.name === undefined || typeof value.name === 'string') &&
    (value.generatedAt === undefined || typeof value.generatedAt === 'string')
  );
}

/** Own-property copy; a "__proto__" key stays an ordinary (unused) key. */
function copyMessages(messages: Record<string, string>, skip?: string, out: Record<string, string> = {}): Record<string, string> {
  for (const [key, text] of Object.entries(messages)) {
    if (key === skip) continue;
    Object.defineProperty(out, key, { value: text, writable: true, enumerable: true, configurable: true });
  }
  return out;
}

export function loadTranslationOverrides(): TranslationOverrides {
  const raw = readRaw(OVERRIDES_KEY);
  if (!raw) return {};
  let value: unknown;
  try {
    value = JSON.parse(raw);
  } catch {
    return {};
  }
  if (!isObject(value)) return {};
  const result: TranslationOverrides = {};
  for (const locale of supportedLocales) {
    const entry = Object.prototype.hasOwnProperty.call(value, locale) ? value[locale] : undefined;
    if (isStoredOverride(entry)) result[locale] = entry;
  }
  return result;
}

function store(map: TranslationOverrides): void {
  writeRaw(OVERRIDES_KEY, JSON.stringify(map));
}

export function saveTranslationOverride(locale: Locale, override: TranslationOverride): TranslationOverrides {
  const map = { ...loadTranslationOverrides(), [locale]: override };
  store(map);
  return map;
}

export function removeTranslationOverride(locale: Locale): TranslationOverrides {
  const map = loadTranslationOverrides();
  if (!(locale in map)) return map;
  delete map[locale];
  store(map);
  return map;
}

// Parsing is what formatting would do first; an English formatter with tags
// left as text is the same reader the interface formats with.
const formatters = createIntl({ locale: 'en', messages: {}, onError: () => {} }).formatters;

function icuError(message: string): string | null {
  try {
    formatters.getMessageFormat(message, 'en', undefined, { ignoreTag: true });
    return null;
  } catch (err) {
    return err instanceof Error ? err.message : String(err);
  }
}

/** Checks an imported translation file; the first failing check gives the reason. */
export function parseTranslationFile(text: string): TranslationParse {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch (err) {
    return { ok: false, reason: `Invalid JSON: ${err instanceof Error ? err.message : String(err)}` };
  }
  if (!isObject(value)) return { ok: false, reason: 'Translation file must be a JSON object.' };
  const { locale } = value;
  if (!isLocale(locale)) {
    const shown = locale === undefined ? 'undefined' : typeof locale === 'string' ? locale : JSON.stringify(locale);
    return { ok: false, reason: `Unknown locale "${shown}". Supported: ${supportedLocales.join(', ')}.` };
  }
  if (!isMessagesShape(value.messages)) {
    return {
      ok: false,
      reason: 'Missing or malformed "messages" field — expected an object of string keys to string values.',
    };
  }
  const messages = copyMessages(value.messages, EXCLUDED_KEY);
  for (const [key, message] of Object.entries(messages)) {
    if (UNSAFE_TEXT.test(message)) {
      return { ok: false, reason: `Rejected unsafe value on "${key}": translation strings may not contain script-like markup.` };
    }
  }
  for (const [key, message] of Object.entries(messages)) {
    const problem = icuError(message);
    if (problem !== null) return { ok: false, reason: `Rejected malformed ICU on "${key}": ${problem}` };
  }
  const override: TranslationOverride = { messages };
  if (typeof value.name === 'string' && value.name !== '') override.name = value.name;
  if (typeof value.generatedAt === 'string') override.generatedAt = value.generatedAt;
  return { ok: true, locale, override };
}

/**
 * The file a user edits: every text of the language's shipped catalog with
 * their current overrides laid over it; sibling keys (which follow their
 * canonical key) and the copyright line are left out.
 */
export function buildTranslationTemplate(
  locale: Locale,
  base: Catalog,
  existing?: TranslationOverride,
  now: Date = new Date(),
): string {
  const messages = copyMessages(base);
  if (existing) copyMessages(existing.messages, undefined, messages);
  for (const key of [EXCLUDED_KEY, ...siblingKeys]) delete messages[key];
  const template: Record<string, unknown> = { locale };
  if (existing?.name) template.name = existing.name;
  template.generatedAt = now.toISOString();
  template.messages = messages;
  return JSON.stringify(template, null, 2);
}
