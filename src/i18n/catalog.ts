// The message catalogs and the one function that turns a key into a text.
//
// Lookup order: the current language, then English, then the key itself, so
// a missing or broken translation never blanks a label. Messages are ICU
// MessageFormat; markup tags are left in the text as written (no component
// here renders rich text from a catalog).
import { createIntl, createIntlCache } from 'react-intl';
import { de } from './catalogs/de';
import { en } from './catalogs/en';
import { fr } from './catalogs/fr';
import { nl } from './catalogs/nl';
import { englishOverlay } from './catalogs/overlay';

export type Locale = 'en' | 'nl' | 'fr' | 'de';
export type Catalog = Record<string, string>;
export type Catalogs = Record<Locale, Catalog>;
export type MessageValues = Record<string, string | number | boolean | null | undefined | Date>;

export const supportedLocales: readonly Locale[] = ['en', 'nl', 'fr', 'de'];

export const languageNames: Record<Locale, string> = {
  en: 'English',
  nl: 'Nederlands',
  fr: 'Français',
  de: 'Deutsch',
};

export function isLocale(value: unknown): value is Locale {
  return typeof value === 'string' && (supportedLocales as readonly string[]).includes(value);
}

/** Keys whose texts stay English in every language (construct and element labels). */
const overlayKeys = new Set(Object.keys(englishOverlay));

/** The catalogs as composed from their parts, before texts are shared. */
const composed: Catalogs = {
  en: { ...en, ...englishOverlay },
  nl: { ...nl, ...englishOverlay },
  fr: { ...fr, ...englishOverlay },
  de: { ...de, ...englishOverlay },
};

/**
 * Keys whose English texts are equal form a group; each group has one
 * canonical key (an overlay key when the group has one, else the first in
 * English collation order) whose text its siblings take in every language,
 * so "Tips" in the menu and on the help tab always read alike.
 */
export function buildSiblingGroups(english: Catalog, overlay: ReadonlySet<string>): Map<string, string[]> {
  const byText = new Map<string, string[]>();
  for (const [key, text] of Object.entries(english)) {
    const keys = byText.get(text);
    if (keys) keys.push(key);
    else byText.set(text, [key]);
  }
  const collator = new Intl.Collator('en');
  const groups = new Map<string, string[]>();
  for (const keys of byText.values()) {
    if (keys.length < 2) continue;
    keys.sort(collator.compare);
    const canonical = keys.find((k) => overlay.has(k)) ?? keys[0];
    groups.set(canonical, keys.filter((k) => k !== canonical));
  }
  return groups;
}

/** Gives every sibling its canonical key's text, where the catalog has one. */
export function shareSiblingTexts(catalog: Catalog, groups: ReadonlyMap<string, string[]>): void {
  for (const [canonical, siblings] of groups) {
    if (!Object.prototype.hasOwnProperty.call(catalog, canonical)) continue;
    const text = catalog[canonical];
    for (const sibling of siblings) catalog[sibling] = text;
  }
}

const siblingGroups = buildSiblingGroups(composed.en, overlayKeys);

/** Every key that takes its text from another key. */
export const siblingKeys: ReadonlySet<string> = new Set([...siblingGroups.values()].flat());

function shared(catalog: Catalog): Catalog {
  const copy = { ...catalog };
  shareSiblingTexts(copy, siblingGroups);
  return copy;
}

/** The catalogs as shipped, texts shared; never changed. */
export const baseCatalogs: Readonly<Catalogs> = {
  en: shared(composed.en),
  nl: shared(composed.nl),
  fr: shared(composed.fr),
  de: shared(composed.de),
};

/** What the interface shows: the shipped catalogs plus any user overrides. */
export const currentCatalogs: Catalogs = {
  en: { ...baseCatalogs.en },
  nl: { ...baseCatalogs.nl },
  fr: { ...baseCatalogs.fr },
  de: { ...baseCatalogs.de },
};

/**
 * Rebuilds the shown catalogs from the shipped ones with the user's texts
 * laid over them. Texts are copied as own data properties, so a key such as
 * "__proto__" in an imported file is just an unused key.
 */
export function applyTranslationOverrides(overrides: Partial<Record<Locale, { messages: Record<string, string> }>>): void {
  for (const locale of supportedLocales) {
    const catalog = currentCatalogs[locale];
    for (const key of Object.keys(catalog)) delete catalog[key];
    Object.assign(catalog, baseCatalogs[locale]);
    const messages = overrides[locale]?.messages;
    if (messages) {
      for (const [key, text] of Object.entries(messages)) {
        if (typeof text === 'string') {
          Object.defineProperty(catalog, key, { value: text, writable: true, enumerable: true, configurable: true });
        }
      }
    }
    shareSiblingTexts(catalog, siblingGroups);
  }
}

// One formatter cache for the page: parsing a message once per locale is the
// expensive part, and the same few hundred texts are formatted on every render.
const formatters = createIntl({ locale: 'en', messages: {}, onError: () => {} }, createIntlCache()).formatters;

function format(message: string, locale: Locale, values?: MessageValues): string {
  // A text with no argument and nothing quoted is its own result: the canvas
  // asks for a few labels per block, hundreds per draw.
  if (!/[{}']/.test(message)) return message;
  const result = formatters.getMessageFormat(message, locale, undefined, { ignoreTag: true }).format(values);
  return Array.isArray(result) ? result.join('') : String(result);
}

/**
 * The text of `key` in `locale`, formatted with `values`; falls back to the
 * English text and then to the key. Never throws.
 */
export function formatMessage(
  catalogs: Catalogs,
  locale: Locale,
  key: string,
  values?: MessageValues,
): string {
  const own = catalogs[locale]?.[key];
  if (own) {
    try {
      return format(own, locale, values);
    } catch {
      // Falls through to English: a broken translation must not hide the label.
    }
  }
  const english = catalogs.en[key];
  const fallback = english !== undefined ? english : key;
  if (fallback) {
    try {
      return format(fallback, 'en', values);
    } catch {
      return own || fallback;
    }
  }
  return own || key;
}

let catalogLocale: Locale = 'en';

/** Switches the catalog module's language; an unsupported code selects English. */
export function setCatalogLocale(locale: string): void {
  catalogLocale = isLocale(locale) ? locale : 'en';
}

export function getCatalogLocale(): Locale {
  return catalogLocale;
}

/** The text of a message key in the current interface language. */
export function lookupMessage(key: string, values?: MessageValues): string {
  return formatMessage(currentCatalogs, catalogLocale, key, values);
}

/** The interface's one way from a message key to a text. */
export const translate = lookupMessage;
