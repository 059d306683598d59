import {
  applyTranslationOverrides,
  baseCatalogs,
  buildSiblingGroups,
  currentCatalogs,
  lookupMessage,
  setCatalogLocale,
  shareSiblingTexts,
  siblingKeys,
} from './catalog';
import {
  buildTranslationTemplate,
  loadTranslationOverrides,
  parseTranslationFile,
  removeTranslationOverride,
  saveTranslationOverride,
} from './overrides';

afterEach(() => {
  localStorage.clear();
  applyTranslationOverrides({});
  setCatalogLocale('en');
});

const file = (fields: Record<string, unknown>) => JSON.stringify({ locale: 'nl', messages: { 'a.b': 'x' }, ...fields });
const malformed = 'Missing or malformed "messages" field — expected an object of string keys to string values.';

describe('reading a translation file', () => {
  const many = Object.fromEntries(Array.from({ length: 10_001 }, (_, i) => [`k${i}`, 'x']));
  const cases: [string, string, string][] = [
    ['not JSON', '{', 'Invalid JSON: '],
    ['not an object', '[1]', 'Translation file must be a JSON object.'],
    ['null', 'null', 'Translation file must be a JSON object.'],
    ['an unsupported locale', file({ locale: 'es' }), 'Unknown locale "es". Supported: en, nl, fr, de.'],
    ['no locale', JSON.stringify({ messages: {} }), 'Unknown locale "undefined". Supported: en, nl, fr, de.'],
    ['10,001 messages', file({ messages: many }), malformed],
    ['a value of 8,193 characters', file({ messages: { k: 'x'.repeat(8193) } }), malformed],
    ['an empty key', file({ messages: { '': 'x' } }), malformed],
    ['a number as text', file({ messages: { k: 1 } }), malformed],
    ['an inline event handler', file({ messages: { ok: 'fine', 'ui.x': '<img onclick=alert(1)>' } }),
      'Rejected unsafe value on "ui.x": translation strings may not contain script-like markup.'],
    ['a script element', file({ messages: { 'ui.y': '< SCRIPT>x' } }), 'Rejected unsafe value on "ui.y"'],
    ['a javascript: address', file({ messages: { 'ui.z': 'JavaScript :go' } }), 'Rejected unsafe value on "ui.z"'],
    ['an unclosed plural', file({ messages: { 'ui.p': '{n, plural, one {#}' } }), 'Rejected malformed ICU on "ui.p": '],
  ];
  it.each(cases)('%s', (_name, text, reason) => {
    const result = parseTranslationFile(text);
    expect(result.ok ? 'accepted' : result.reason).toContain(reason);
  });

  it('accepts tags as plain text, drops the copyright line and keeps name and time', () => {
    const result = parseTranslationFile(
      file({
        name: 'Mijn NL',
        generatedAt: '2025-01-01T00:00:00.000Z',
        messages: { 'ui.about.copyright': '© me', 'ui.a': 'Druk op <strong>K</strong>', 'ui.b': '{n, plural, one {# ding} other {# dingen}}' },
      }),
    );
    expect(result).toEqual({
      ok: true,
      locale: 'nl',
      override: {
        name: 'Mijn NL',
        generatedAt: '2025-01-01T00:00:00.000Z',
        messages: { 'ui.a': 'Druk op <strong>K</strong>', 'ui.b': '{n, plural, one {# ding} other {# dingen}}' },
      },
    });
    expect(parseTranslationFile(file({ name: '' })).ok && 'name' in (parseTranslationFile(file({ name: '' })) as { override: object }).override).toBe(false);
  });

  it('a "__proto__" key is an ordinary key, not a prototype', () => {
    const result = parseTranslationFile('{"locale":"fr","messages":{"__proto__":"x","ui.q":"y"}}');
    if (!result.ok) throw new Error(result.reason);
    expect(Object.getPrototypeOf(result.override.messages)).toBe(Object.prototype);
    applyTranslationOverrides({ fr: result.override });
    expect(Object.getPrototypeOf(currentCatalogs.fr)).toBe(Object.prototype);
  });
});

describe('stored overrides', () => {
  it('save, load and remove per language; damaged entries are ignored', () => {
    saveTranslationOverride('nl', { messages: { a: 'b' } });
    saveTranslationOverride('de', { messages: { c: 'd' }, name: 'DE' });
    expect(Object.keys(loadTranslationOverrides())).toEqual(['nl', 'de']);
    expect(removeTranslationOverride('nl')).toEqual({ de: { messages: { c: 'd' }, name: 'DE' } });

    localStorage.setItem('tb-custom-translations', JSON.stringify({ es: { messages: {} }, fr: { messages: { x: 1 } }, de: { messages: {} } }));
    expect(loadTranslationOverrides()).toEqual({ de: { messages: {} } });
    localStorage.setItem('tb-custom-translations', 'nope');
    expect(loadTranslationOverrides()).toEqual({});
  });
});

describe('catalogs with overrides', () => {
  it('groups equal English texts under one canonical key, an overlay key first', () => {
    const groups = buildSiblingGroups({ 'menu.help.tips': 'Tips', 'help.tab.tips': 'Tips', 'choice.x': 'Or', 'a.y': 'Or', lone: 'L' }, new Set(['choice.x']));
    expect([...groups]).toEqual([
      ['help.tab.tips', ['menu.help.tips']],
      ['choice.x', ['a.y']],
    ]);
    const nl = { 'help.tab.tips': 'Handige tips', 'menu.help.tips': 'Tips', 'a.y': 'Of' };
    shareSiblingTexts(nl, groups);
    expect(nl['menu.help.tips']).toBe('Handige tips');
    expect(nl['a.y']).toBe('Of'); // its canonical key has no text here
  });

  it('an override of a canonical key carries its siblings; removing it restores the shipped text', () => {
    const [canonical, sibling] = ['menu.view.panelInspector', 'ui.activity.inspector'];
    expect(siblingKeys.has(sibling)).toBe(true);
    applyTranslationOverrides({ nl: { messages: { [canonical]: 'Eigenschappen', [sibling]: 'ignored' } } });
    expect(currentCatalogs.nl[sibling]).toBe('Eigenschappen');
    setCatalogLocale('nl');
    expect(lookupMessage(sibling)).toBe('Eigenschappen');
    applyTranslationOverrides({});
    expect(currentCatalogs.nl[sibling]).toBe(baseCatalogs.nl[canonical]);
  });

  it('an empty override falls back to English; an English override counts as the fallback', () => {
    applyTranslationOverrides({ en: { messages: { 'ui.settings.close': 'Prefs' } }, nl: { messages: { 'ui.settings.close': '' } } });
    setCatalogLocale('nl');
    expect(lookupMessage('ui.settings.close')).toBe('Prefs');
  });
});

describe('translation templates', () => {
  it('hold the language’s catalog with the override laid over it, without copyright and sibling keys', () => {
    const existing = { messages: { 'ui.settings.close': 'Voorkeuren', 'x.new': 'nieuw' }, name: 'Mijn NL' };
    const text = buildTranslationTemplate('nl', baseCatalogs.nl, existing, new Date(Date.UTC(2025, 0, 2, 3, 4, 5, 6)));
    const template = JSON.parse(text);
    expect(Object.keys(template)).toEqual(['locale', 'name', 'generatedAt', 'messages']);
    expect(template.generatedAt).toBe('2025-01-02T03:04:05.006Z');
    expect(text.split('\n')[1]).toBe('  "locale": "nl",');
    const keys = Object.keys(template.messages);
    expect(keys).not.toContain('ui.about.copyright');
    expect(keys).not.toContain('ui.activity.inspector');
    expect(template.messages['ui.settings.close']).toBe('Voorkeuren');
    expect(keys.at(-1)).toBe('x.new');
    expect(template.messages['menu.file.title']).toBe('Bestand');
    // What is exported can be imported again unchanged.
    expect(parseTranslationFile(text).ok).toBe(true);
  });

  it('has no name without a named override', () => {
    expect(Object.keys(JSON.parse(buildTranslationTemplate('de', baseCatalogs.de)))).toEqual(['locale', 'generatedAt', 'messages']);
  });
});
