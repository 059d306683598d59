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
import { ENGLISH_OVERLAY_KEYS, englishOverlay } from './catalogs/overlay';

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
    'k.doubled': "The pattern''s flags",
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
    ['two apostrophes are one', 'k.doubled', undefined, "The pattern's flags"],
    ['empty English still shows the translation', 'k.emptyEn', undefined, 'Alleen Nederlands'],
  ];
  it.each(cases)('%s', (_name, key, values, expected) => {
    expect(formatMessage(fixture, 'nl', key, values)).toBe(expected);
  });

  it('a text with no argument and nothing quoted is what the full formatter makes of it, in every shipped catalog', () => {
    for (const locale of supportedLocales) {
      const intl = createIntl({ locale, messages: {}, onError: () => {} });
      for (const [key, text] of Object.entries(baseCatalogs[locale])) {
        if (/[{}']/.test(text) || text === '') continue;
        const full = intl.formatters.getMessageFormat(text, locale, undefined, { ignoreTag: true }).format();
        expect([key, formatMessage(baseCatalogs, locale, key)]).toEqual([key, Array.isArray(full) ? full.join('') : String(full)]);
      }
    }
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
  // The kinds of text that stay English in every language. The overlay lists
  // its keys one by one; this table says what that list must cover, so a
  // construct or caption added to the catalog is not left out, and no control
  // text slips in.
  const englishKinds: [string, RegExp][] = [
    ['construct names', /^construct\..+\.label$/],
    ['element names', /^(character|group|choice|subroutine|backref|conditional|class|quantifier|unicodeProperty|esc)(\.\w+)*\.label$/],
    ['diagram captions', /^canvas\.(?!description\.|breakdown\.)/],
    ['palette element names', /^ui\.palette\.(?!category)[\w.]+\.label$/],
    ['inspector element names',
      /^ui\.inspector\.(type\.opt\.|anchor\.(?!label$)|quantifier\.(none|optional|zeroOrMore|oneOrMore|range)$|actions\.(wrap|insert)\.)/],
    ["inspector's condition captions", /^ui\.inspector\.conditional\.if/],
  ];

  it('holds exactly the construct and element names and the diagram captions, each with its English text', () => {
    const wanted = Object.keys(en).filter((key) => englishKinds.some(([, rule]) => rule.test(key)));
    expect([...ENGLISH_OVERLAY_KEYS].sort()).toEqual(wanted.sort());
    for (const [kind, rule] of englishKinds) {
      expect([kind, ENGLISH_OVERLAY_KEYS.some((key) => rule.test(key))]).toEqual([kind, true]);
    }
    expect(ENGLISH_OVERLAY_KEYS.filter((key) => englishOverlay[key] !== en[key])).toEqual([]);
  });

  // Texts beside the overlay's that must still be translated: descriptions,
  // categories, controls and describer sentences.
  const translated = [
    'ui.palette.category.anchors', 'ui.palette.digit.desc', 'ui.inspector.class.negate', 'ui.inspector.quantifier.lazy',
    'ui.inspector.actions.wrapPlaceholder', 'ui.inspector.group.flagsOn', 'canvas.description.hide',
    'construct.esc.d.short', 'conditional.short', 'ui.activity.settings',
  ];

  it.each(['nl', 'fr', 'de'] as const)('keeps the overlay English in %s and translates the texts around it', (locale) => {
    const catalog = baseCatalogs[locale];
    expect(ENGLISH_OVERLAY_KEYS.filter((key) => catalog[key] !== en[key])).toEqual([]);
    expect(translated.filter((key) => catalog[key] === en[key])).toEqual([]);
    setCatalogLocale(locale);
    for (const key of ['construct.lookaround.lookahead.label', 'canvas.choice.or', 'ui.palette.digit.label']) {
      expect([key, lookupMessage(key)]).toEqual([key, en[key]]);
    }
    expect(lookupMessage('ui.palette.category.anchors')).not.toBe(en['ui.palette.category.anchors']);
    setCatalogLocale('en');
  });

  it('the Dutch help tab and Help menu read "Handige tips"', () => {
    setCatalogLocale('nl');
    expect([lookupMessage('help.tab.tips'), lookupMessage('menu.help.tips')]).toEqual(['Handige tips', 'Handige tips']);
    setCatalogLocale('en');
  });
});
