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

/** The catalogs as shipped; never changed. */
export const baseCatalogs: Readonly<Catalogs> = { en, nl, fr, de };

/** What the interface shows: the shipped catalogs plus any user overrides. */
export const currentCatalogs: Catalogs = {
  en: { ...en },
  nl: { ...nl },
  fr: { ...fr },
  de: { ...de },
};

// One formatter cache for the page: parsing a message once per locale is the
// expensive part, and the same few hundred texts are formatted on every render.
const formatters = createIntl({ locale: 'en', messages: {}, onError: () => {} }, createIntlCache()).formatters;

function format(message: string, locale: Locale, values?: MessageValues): string {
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
