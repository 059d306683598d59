import { createIntl } from 'react-intl';
import {
  baseCatalogs,
  formatMessage,
  getCatalogLocale,
  lookupMessage,
  setCatalogLocale,
  supportedLocales,
  type Catalogs,
} from './catalog';
import { en } from './catalogs/en';

const fixture: Catalogs = {
  en: {
    'k.plain': 'Hello',
    'k.emptyNl': 'English text',
    'k.onlyEn': 'Only English',
    'k.count': '{count, plural, one {# match} other {# matches}}',
    'k.brokenNl': 'Fine in English',
    'k.brokenEn': 'Broken {count, plural, one {x}',
    'k.tag': 'Press <strong>{key}</strong>',
    'k.quote': "Use '{'n'}' for a count",
    'k.emptyEn': '',
  },
  nl: {
    'k.plain': 'Hallo',
    'k.emptyNl': '',
    'k.count': '{count, plural, one {# treffer} other {# treffers}}',
    'k.brokenNl': 'Kapot {count, plural, one {x}',
    'k.emptyEn': 'Alleen Nederlands',
  },
  fr: {},
  de: {},
};

describe('message lookup falls back from the language to English to the key', () => {
  const cases: [string, string, Record<string, string | number> | undefined, string][] = [
    ['own language', 'k.plain', undefined, 'Hallo'],
    ['empty translation shows English', 'k.emptyNl', undefined, 'English text'],
    ['missing translation shows English', 'k.onlyEn', undefined, 'Only English'],
    ['unknown key shows the key', 'k.nowhere', undefined, 'k.nowhere'],
    ['plural one', 'k.count', { count: 1 }, '1 treffer'],
    ['plural other', 'k.count', { count: 2 }, '2 treffers'],
    ['malformed translation shows English', 'k.brokenNl', { count: 1 }, 'Fine in English'],
    ['malformed English without translation shows it raw', 'k.brokenEn', { count: 1 }, 'Broken {count, plural, one {x}'],
    ['tags are left as written', 'k.tag', { key: 'K' }, 'Press <strong>K</strong>'],
    ['apostrophes quote braces', 'k.quote', undefined, 'Use {n} for a count'],
    ['empty English still shows the translation', 'k.emptyEn', undefined, 'Alleen Nederlands'],
  ];
  it.each(cases)('%s', (_name, key, values, expected) => {
    expect(formatMessage(fixture, 'nl', key, values)).toBe(expected);
  });

  it('an empty English text with no translation gives the key', () => {
    expect(formatMessage(fixture, 'fr', 'k.emptyEn')).toBe('k.emptyEn');
  });
});

describe('the shipped catalogs', () => {
  afterEach(() => setCatalogLocale('en'));

  it('follow the current language and treat unknown codes as English', () => {
    setCatalogLocale('fr');
    expect(lookupMessage('menu.app.about')).toBe('À propos de TavelBrook');
    setCatalogLocale('es');
    expect(getCatalogLocale()).toBe('en');
    expect(lookupMessage('menu.app.about')).toBe('About TavelBrook');
  });

  // A translation with a typo in its arguments would silently show English
  // (or a raw message); catch it here instead.
  const parser = createIntl({ locale: 'en', messages: {} }).formatters;

  function argumentsOf(message: string, locale: string): string[] {
    const names = new Set<string>();
    const walk = (nodes: unknown[]) => {
      for (const node of nodes as { type: number; value?: string; options?: Record<string, { value: unknown[] }> }[]) {
        if ([1, 2, 3, 4, 5, 6].includes(node.type) && node.value) names.add(node.value);
        for (const option of Object.values(node.options ?? {})) walk(option.value);
      }
    };
    walk(parser.getMessageFormat(message, locale, undefined, { ignoreTag: true }).getAst());
    return [...names].sort();
  }

  it.each(supportedLocales.filter((l) => l !== 'en'))('%s has every English key, parsed, with the same arguments', (locale) => {
    const problems: string[] = [];
    for (const [key, english] of Object.entries(baseCatalogs.en)) {
      const own = baseCatalogs[locale][key];
      if (!own) {
        problems.push(`${key}: missing`);
        continue;
      }
      try {
        if (argumentsOf(own, locale).join() !== argumentsOf(english, 'en').join()) problems.push(`${key}: arguments differ`);
      } catch (err) {
        problems.push(`${key}: ${String(err)}`);
      }
    }
    expect(problems).toEqual([]);
  });
});

describe('English overlay', () => {
  it.each(['nl', 'fr', 'de'] as const)('keeps construct, canvas, palette and element labels English in %s', (locale) => {
    setCatalogLocale(locale);
    for (const key of ['construct.lookaround.lookahead.label', 'canvas.anchor.wordBoundary', 'canvas.choice.or', 'ui.palette.digit.label',
      'ui.inspector.type.opt.backref', 'group.capturing.label', 'conditional.label']) {
      expect([key, lookupMessage(key)]).toEqual([key, en[key]]);
    }
    // Controls and descriptions are still translated.
    for (const key of ['ui.palette.category.anchors', 'canvas.description.hide', 'ui.activity.settings']) {
      expect(lookupMessage(key)).not.toBe(en[key]);
    }
    setCatalogLocale('en');
  });

  it('the Dutch help tab and Help menu read "Handige tips"', () => {
    setCatalogLocale('nl');
    expect([lookupMessage('help.tab.tips'), lookupMessage('menu.help.tips')]).toEqual(['Handige tips', 'Handige tips']);
    setCatalogLocale('en');
  });
});
