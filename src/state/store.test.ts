import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeNative, uninstallFakeNative } from '../platform/fakeNative';
import type { NativeMessage } from '../platform/native';
import { MIRROR_TEXT_LIMIT, hydrateFromSettings, hydrationKeys, resetSettingsMirror } from './storage';
import { createInterfaceStore } from './store';
import { refuseStorageWrites } from './fullStorage';
import { PANEL_MIN_WIDTHS, panelMaxWidth } from './slices/ui';

function setItems(items: Record<string, string>): void {
  for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
}

beforeEach(() => {
  localStorage.clear();
  window.history.replaceState({}, '', '/');
  resetSettingsMirror();
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  uninstallFakeNative();
  delete (window as { requestIdleCallback?: unknown }).requestIdleCallback;
});

describe('restoring persisted fields', () => {
  it('reads every persisted field from page storage', () => {
    setItems({
      'tb-theme': '"dark"', 'tb-theme-name': '"nord"', 'tb-sidebar': '"icon"', 'tb-canvas-layout': '"wrap"',
      'tb-show-annotations': 'false', 'tb-workspace-vibrancy': '30', 'tb-tahoe-corners': 'false', 'tb-locale': '"fr"',
      'tb-active-panel': '"code"', 'tb-panel-widths': '{"code":512}', 'tb-ai-consent': 'true',
      'tb-dictation-language-mode': '"fixed"', 'tb-dictation-language-code': '"nl"', 'tb-selected-id': '"n3_abc"',
      'tb-test-text': '"hello"', 'tb-replace-blocks': '[{"type":"text","value":"x"}]', 'tb-replace-pattern': '"$1"',
      'tb-ai-provider': '"claude"', 'tb-ai-settings': '{"claude":{"model":"m1"}}',
    });
    const s = createInterfaceStore().getState();
    expect(s).toMatchObject({
      themeMode: 'dark', themeName: 'nord', sidebarMode: 'icon', canvasLabelMode: 'compact', canvasLayout: 'wrap',
      showAnnotations: false, workspaceVibrancy: 30, tahoeCorners: false, locale: 'fr', activePanel: 'code',
      aiConsentGiven: true, dictationLanguageMode: 'fixed', dictationLanguageCode: 'nl', selectedId: 'n3_abc',
      testText: 'hello', replacePattern: '$1', aiProvider: 'claude',
    });
    expect(s.panelWidths.code).toBe(512);
    expect(s.panelWidths.ai).toBe(360);
    expect(s.replaceBlocks).toEqual([{ type: 'text', value: 'x' }]);
    expect(s.providerSettings.claude).toEqual({ model: 'm1', apiKey: '', baseUrl: '' });
  });

  it('falls back to defaults for damaged or foreign values', () => {
    setItems({
      'tb-theme': '{nope', 'tb-theme-name': '42', 'tb-sidebar': '"compact"', 'tb-show-annotations': '"yes"',
      'tb-workspace-vibrancy': '"lots"', 'tb-active-panel': '"bogus"', 'tb-panel-widths': '"abc"', 'tb-locale': '',
      'tb-test-text': '{"a":1}', 'tb-replace-blocks': '[1,2]', 'tb-ai-settings': '[1]', 'tb-ai-provider': '7',
      'tb-selected-id': '{}', 'tb-ai-consent': 'null',
    });
    vi.spyOn(navigator, 'language', 'get').mockReturnValue('en-US');
    const s = createInterfaceStore().getState();
    expect(s).toMatchObject({
      themeMode: 'system', themeName: 'default', sidebarMode: 'palette', canvasLabelMode: 'descriptive', showAnnotations: true,
      workspaceVibrancy: 0, activePanel: 'ai', locale: 'en', testText: '', replaceBlocks: [], aiProvider: 'gemini',
      selectedId: null, aiConsentGiven: false,
    });
    expect(s.panelWidths.breakdown).toBe(440);
  });

  it('bounds stored panel widths as a drag does', () => {
    setItems({ 'tb-panel-widths': '{"test":5000,"code":1e308,"ai":1}' });
    const s = createInterfaceStore().getState();
    expect(s.panelWidths.test).toBe(panelMaxWidth('test'));
    expect(s.panelWidths.code).toBe(panelMaxWidth('code'));
    expect(s.panelWidths.ai).toBe(PANEL_MIN_WIDTHS.ai);
  });

  it('takes the theme from the address over storage, without changing storage', () => {
    setItems({ 'tb-theme': '"light"' });
    window.history.replaceState({}, '', '/?theme=dark');
    expect(createInterfaceStore().getState().themeMode).toBe('dark');
    expect(localStorage.getItem('tb-theme')).toBe('"light"');
  });

  it.each([
    ['"es"', 'de-CH', 'de'],
    ['"es"', 'es-ES', 'en'],
    ['"nl"', 'de-CH', 'nl'],
  ])('locale %s with browser %s gives %s', (stored, browser, locale) => {
    setItems({ 'tb-locale': stored });
    vi.spyOn(navigator, 'language', 'get').mockReturnValue(browser);
    expect(createInterfaceStore().getState().locale).toBe(locale);
  });

  it('moves the legacy panel keys to the active panel', () => {
    setItems({ 'tb-right-overlay': '"grep"', 'tb-right-panel-tab': '"test"' });
    expect(createInterfaceStore().getState().activePanel).toBe('grep');
    expect(localStorage.getItem('tb-right-overlay')).toBeNull();
    expect(localStorage.getItem('tb-right-panel-tab')).toBeNull();
    localStorage.clear();
    setItems({ 'tb-right-panel-tab': '"test"' });
    expect(createInterfaceStore().getState().activePanel).toBe('test');
  });

  it('picks the first provider with a key or address when none is chosen', () => {
    setItems({ 'tb-ai-settings': '{"openai":{"model":"x"},"ollama":{"baseUrl":"http://127.0.0.1:11434"}}' });
    expect(createInterfaceStore().getState().aiProvider).toBe('ollama');
  });
});

describe('writing back', () => {
  it('writes idle values within 2 s', () => {
    vi.useFakeTimers();
    const timeouts: number[] = [];
    (window as { requestIdleCallback?: unknown }).requestIdleCallback = (cb: () => void, opts: { timeout: number }) => {
      timeouts.push(opts.timeout);
      return setTimeout(cb, opts.timeout) as unknown as number;
    };
    const store = createInterfaceStore();
    store.getState().setThemeMode('dark');
    store.getState().setSidebarMode('icon');
    store.getState().setPanelWidth('code', 450);
    store.getState().setTestText('abc');
    expect(localStorage.getItem('tb-theme')).toBeNull();
    vi.advanceTimersByTime(2000);
    expect(timeouts.every((t) => t <= 2000)).toBe(true);
    expect(localStorage.getItem('tb-theme')).toBe('"dark"');
    expect(localStorage.getItem('tb-sidebar')).toBe('"icon"');
    expect(localStorage.getItem('tb-canvas-label-mode')).toBe('"compact"');
    expect(store.getState()).toMatchObject({ sidebarMode: 'icon', previousPaletteMode: 'icon', canvasLabelMode: 'compact' });
    expect(JSON.parse(localStorage.getItem('tb-panel-widths')!).code).toBe(450);
    expect(localStorage.getItem('tb-test-text')).toBe('"abc"');
    const again = createInterfaceStore().getState();
    expect(again.themeMode).toBe('dark');
    expect(again.canvasLabelMode).toBe('compact');
  });

  it('falls back to a zero-delay timer without idle callbacks', () => {
    vi.useFakeTimers();
    createInterfaceStore().getState().setLocale('de');
    vi.advanceTimersByTime(300);
    expect(localStorage.getItem('tb-locale')).toBe('"de"');
  });

  it('mirrors persisted keys to settings.json, and never the session', async () => {
    const file: Record<string, unknown> = {};
    const fake = installFakeNative({
      'store|set': (a) => {
        file[a.key as string] = a.value;
        return null;
      },
      'store|save': () => null,
    });
    const store = createInterfaceStore();
    store.getState().setAiConsentGiven(true);
    store.getState().importRegex('a+');
    store.getState().setShowAnnotations(false);
    await vi.waitFor(() => expect(file['tb-show-annotations']).toBe(false), { timeout: 2500 });
    expect(file['tb-ai-consent']).toBe(true);
    expect(file['tb-test-text']).toBe('');
    expect(file['regex-session-v1']).toBeUndefined();
    const plugins = fake.calls.filter((c): c is Extract<NativeMessage, { kind: 'plugin' }> => c.kind === 'plugin');
    expect(plugins.every((c) => c.args.file === 'settings.json')).toBe(true);
    expect(plugins.some((c) => c.command === 'save')).toBe(true);
  });

  it('swallows a failing mirror and a full page storage', async () => {
    installFakeNative({ 'store|set': () => Promise.reject(new Error('disk full')) });
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('QuotaExceededError');
    });
    const store = createInterfaceStore();
    expect(() => store.getState().setAiConsentGiven(true)).not.toThrow();
    expect(() => store.getState().importRegex('ab')).not.toThrow();
    expect(store.getState().regexString).toBe('ab');
  });

  it('does not call the native side outside the desktop program', () => {
    const store = createInterfaceStore();
    expect(() => store.getState().setAiConsentGiven(true)).not.toThrow();
    expect(localStorage.getItem('tb-ai-consent')).toBe('true');
  });
});

describe('the settings.json mirror while typing', () => {
  // A settings.json stand-in that records each value the page sent.
  function mirror(): { sets: [string, unknown][]; file: Record<string, unknown> } {
    const out = { sets: [] as [string, unknown][], file: {} as Record<string, unknown> };
    installFakeNative({
      'store|set': (a) => {
        out.sets.push([a.key as string, a.value]);
        out.file[a.key as string] = a.value;
        return null;
      },
      'store|save': () => null,
    });
    return out;
  }
  const idleAsTimer = (): void => {
    (window as { requestIdleCallback?: unknown }).requestIdleCallback = (cb: () => void, opts: { timeout: number }) =>
      setTimeout(cb, Math.min(opts.timeout, 50)) as unknown as number;
  };
  const texts = (m: ReturnType<typeof mirror>) => m.sets.filter(([k]) => k === 'tb-test-text').map(([, v]) => v);

  it('sends one write of the newest text once typing settles', async () => {
    vi.useFakeTimers();
    idleAsTimer();
    const m = mirror();
    const store = createInterfaceStore();
    let text = '';
    for (const ch of 'hello world') {
      text += ch;
      store.getState().setTestText(text);
      await vi.advanceTimersByTimeAsync(120);
    }
    expect(texts(m)).toEqual([]);
    expect(localStorage.getItem('tb-test-text')).toBeNull();
    await vi.advanceTimersByTimeAsync(400);
    expect(texts(m)).toEqual(['hello world']);
    expect(localStorage.getItem('tb-test-text')).toBe('"hello world"');
  });

  it('writes at least every 2 s while typing goes on', async () => {
    vi.useFakeTimers();
    idleAsTimer();
    const m = mirror();
    const store = createInterfaceStore();
    for (let i = 1; i <= 30; i++) {
      store.getState().setTestText('x'.repeat(i));
      await vi.advanceTimersByTimeAsync(100);
    }
    // 3 s of typing: written at least once, never once per keystroke.
    expect(texts(m).length).toBeGreaterThanOrEqual(1);
    expect(texts(m).length).toBeLessThanOrEqual(3);
    await vi.advanceTimersByTimeAsync(2500);
    expect(texts(m).at(-1)).toBe('x'.repeat(30));
  });

  it.each(['pagehide', 'beforeunload'])('writes what is waiting at once on %s', async (event) => {
    vi.useFakeTimers();
    idleAsTimer();
    const m = mirror();
    createInterfaceStore().getState().setTestText('typed just before closing');
    window.dispatchEvent(new Event(event));
    expect(localStorage.getItem('tb-test-text')).toBe('"typed just before closing"');
    await vi.advanceTimersByTimeAsync(0);
    expect(m.file['tb-test-text']).toBe('typed just before closing');
  });

  it('resolves a flush once the mirror has answered every waiting write', async () => {
    let answer: (() => void) | null = null;
    const m = mirror();
    m.file['tb-test-text'] = 'stale';
    installFakeNative({
      'store|set': (a) => new Promise((resolve) => {
        answer = () => {
          m.file[a.key as string] = a.value;
          resolve(null);
        };
      }),
      'store|save': () => null,
    });
    createInterfaceStore().getState().setTestText('closing now');
    const flush = (window as { __tavelbrookFlushSettings?: () => Promise<void> }).__tavelbrookFlushSettings!;
    let flushed = false;
    const done = flush().then(() => {
      flushed = true;
    });
    await vi.waitFor(() => expect(answer).not.toBeNull());
    expect(flushed).toBe(false);
    answer!();
    await done;
    expect(m.file['tb-test-text']).toBe('closing now');
  });

  it('lets a value written now win over an older idle one', async () => {
    vi.useFakeTimers();
    idleAsTimer();
    const m = mirror();
    const store = createInterfaceStore();
    store.getState().setTestText('old sample');
    store.getState().importRegex('a+');
    await vi.advanceTimersByTimeAsync(3000);
    expect(localStorage.getItem('tb-test-text')).toBe('""');
    expect(m.file['tb-test-text']).toBe('');
  });

  it('keeps a text over the limit in page storage only, and null in the mirror', async () => {
    vi.useFakeTimers();
    idleAsTimer();
    const m = mirror();
    m.file['tb-test-text'] = 'an older sample';
    const big = 'y'.repeat(MIRROR_TEXT_LIMIT + 1);
    const store = createInterfaceStore();
    store.getState().setTestText(big);
    await vi.advanceTimersByTimeAsync(3000);
    expect(localStorage.getItem('tb-test-text')).toBe(JSON.stringify(big));
    expect(m.file['tb-test-text']).toBeNull();
    expect(store.getState().testTextKept).toBe(true);
    store.getState().setTestText('y'.repeat(MIRROR_TEXT_LIMIT));
    await vi.advanceTimersByTimeAsync(3000);
    expect(m.file['tb-test-text']).toBe('y'.repeat(MIRROR_TEXT_LIMIT));
  });

  it('says when page storage cannot hold the text, and drops the stale one', async () => {
    vi.useFakeTimers();
    idleAsTimer();
    mirror();
    setItems({ 'tb-test-text': '"yesterday\'s sample"' });
    refuseStorageWrites((_storage, _key, value) => value.length > 1000);
    const store = createInterfaceStore();
    store.getState().setTestText('z'.repeat(2000));
    await vi.advanceTimersByTimeAsync(3000);
    expect(store.getState().testTextKept).toBe(false);
    expect(localStorage.getItem('tb-test-text')).toBeNull();
    store.getState().setTestText('small again');
    await vi.advanceTimersByTimeAsync(3000);
    expect(store.getState().testTextKept).toBe(true);
    expect(localStorage.getItem('tb-test-text')).toBe('"small again"');
  });

  it('writes the pattern and the library again once a shorter test text makes room, and their notices go', async () => {
    vi.useFakeTimers();
    idleAsTimer();
    mirror();
    const store = createInterfaceStore();
    // A page storage of fixed room, as WebKit's: the sum of every value held.
    const room = JSON.stringify(localStorage).length + 60000;
    refuseStorageWrites((storage, key, value) => {
      let held = value.length;
      for (let i = 0; i < storage.length; i++) {
        const k = storage.key(i)!;
        if (k !== key) held += storage.getItem(k)!.length;
      }
      return held > room;
    });
    store.getState().setTestText('t'.repeat(50000));
    await vi.advanceTimersByTimeAsync(3000);
    expect(store.getState().testTextKept).toBe(true);
    const long = Array.from({ length: 60 }, (_, i) => `(?:word${i})`).join('|');
    store.getState().importRegex(long, [], 'javascript', true);
    store.getState().savePattern({ name: 'big', pattern: 'a', flags: [], flavor: 'javascript', testText: 'w'.repeat(3000) });
    await vi.advanceTimersByTimeAsync(3000);
    expect([store.getState().sessionKept, store.getState().libraryKept]).toEqual([false, false]);
    store.getState().setTestText('short');
    await vi.advanceTimersByTimeAsync(3000);
    expect([store.getState().sessionKept, store.getState().libraryKept]).toEqual([true, true]);
    expect(localStorage.getItem('regex-session-v1')).toContain('word59');
    expect(localStorage.getItem('tb-library')).toContain('"big"');
  });

  it('says when page storage cannot hold the library, until a write of it fits again', async () => {
    vi.useFakeTimers();
    idleAsTimer();
    mirror();
    const store = createInterfaceStore();
    // Room for the library as it starts (the built-in examples) and a little more.
    const room = JSON.stringify(store.getState().savedPatterns).length + 1000;
    refuseStorageWrites((_storage, _key, value) => value.length > room);
    const entry = { name: 'big', pattern: 'a', flags: [], flavor: 'javascript', testText: 'w'.repeat(2000) };
    store.getState().savePattern(entry);
    await vi.advanceTimersByTimeAsync(3000);
    expect(store.getState().libraryKept).toBe(false);
    // A folder list that fits does not hide that the patterns did not.
    store.getState().createFolder('mine');
    await vi.advanceTimersByTimeAsync(3000);
    expect(store.getState().libraryKept).toBe(false);
    const big = store.getState().savedPatterns.find((p) => p.name === 'big');
    store.getState().deletePattern(big!.id);
    await vi.advanceTimersByTimeAsync(3000);
    expect(store.getState().libraryKept).toBe(true);
  });
});

describe('hydrateFromSettings', () => {
  it('restores only missing keys, the flags as bare text', async () => {
    const file: Record<string, unknown> = {
      'tb-theme': 'dark', 'tb-test-text': 'kept?', 'tb-vault-active': '1', 'tb-locale': null, 'tb-sidebar': 'icon',
    };
    installFakeNative({
      'store|get': (a) => {
        if (a.key === 'tb-sidebar') throw new Error('unreadable');
        return file[a.key as string] ?? null;
      },
    });
    setItems({ 'tb-test-text': '"local"' });
    const restored = await hydrateFromSettings(hydrationKeys());
    expect(restored).toEqual(['tb-theme', 'tb-vault-active']);
    expect(localStorage.getItem('tb-theme')).toBe('"dark"');
    expect(localStorage.getItem('tb-vault-active')).toBe('1');
    expect(localStorage.getItem('tb-test-text')).toBe('"local"');
  });

  it('writes back into settings.json what page storage holds and the file lacks, in one save', async () => {
    const file: Record<string, unknown> = { 'tb-theme': 'dark' };
    const calls: string[] = [];
    installFakeNative({
      'store|entries': () => Object.entries(file),
      'store|get': (a) => file[a.key as string] ?? null,
      'store|set': (a) => { calls.push(`set ${a.key as string}`); file[a.key as string] = a.value; return null; },
      'store|save': () => { calls.push('save'); return null; },
    });
    setItems({
      'tb-theme': '"light"', 'tb-library': '[{"id":"p1","name":"mine"}]', 'tb-vault-active': '1',
      'tb-test-text': JSON.stringify('t'.repeat(MIRROR_TEXT_LIMIT + 1)), 'tb-locale': '{damaged',
    });
    await hydrateFromSettings(hydrationKeys());
    expect(file['tb-theme']).toBe('dark');
    expect(file['tb-library']).toEqual([{ id: 'p1', name: 'mine' }]);
    expect(file['tb-vault-active']).toBe('1');
    expect(file['tb-test-text']).toBeNull();
    expect('tb-locale' in file).toBe(false);
    expect(calls.filter((c) => c === 'save')).toHaveLength(1);
  });

  it('restores nothing outside the desktop program', async () => {
    expect(await hydrateFromSettings(['tb-theme'])).toEqual([]);
  });
});

describe('ui and selection actions', () => {
  it('clamps panel widths to the minimum and the window', () => {
    const store = createInterfaceStore();
    vi.spyOn(window, 'innerWidth', 'get').mockReturnValue(900);
    store.getState().setPanelWidth('breakdown', 200);
    expect(store.getState().panelWidths.breakdown).toBe(360);
    store.getState().setPanelWidth('test', 599);
    expect(store.getState().panelWidths.test).toBe(500);
    store.getState().setPanelWidth('test', 497);
    store.getState().togglePanelMaxWidth('test');
    expect(store.getState().panelWidths.test).toBe(400);
    store.getState().togglePanelMaxWidth('test');
    expect(store.getState().panelWidths.test).toBe(500);
  });

  it('opens the inspector on selecting a node, not on clearing', () => {
    const store = createInterfaceStore();
    store.getState().setActivePanel('code');
    store.getState().select(null);
    expect(store.getState().activePanel).toBe('code');
    store.getState().select('n1');
    expect(store.getState()).toMatchObject({ activePanel: 'inspector', selectedId: 'n1', selectedIds: ['n1'] });
    store.getState().toggleSelect('n2');
    store.getState().toggleSelect('n1');
    expect(store.getState()).toMatchObject({ selectedId: 'n2', selectedIds: ['n2'] });
  });

  it('toggles a panel closed and persists null', () => {
    vi.useFakeTimers();
    const store = createInterfaceStore();
    store.getState().toggleActivePanel('code');
    store.getState().toggleActivePanel('code');
    vi.advanceTimersByTime(300);
    expect(store.getState().activePanel).toBeNull();
    expect(localStorage.getItem('tb-active-panel')).toBe('null');
  });

  it('marks the root while rounded corners are off and toggles overlays', () => {
    const store = createInterfaceStore();
    store.getState().setTahoeCorners(false);
    expect(document.documentElement.classList.contains('no-tahoe-corners')).toBe(true);
    store.getState().setTahoeCorners(true);
    expect(document.documentElement.classList.contains('no-tahoe-corners')).toBe(false);
    store.getState().toggleRightOverlay('settings');
    expect(store.getState().rightOverlay).toBe('settings');
    store.getState().toggleRightOverlay('settings');
    expect(store.getState().rightOverlay).toBeNull();
  });

  it('keeps API keys out of the stored AI settings', () => {
    const store = createInterfaceStore();
    store.getState().setProviderApiKey('openai', 'sk-secret');
    store.getState().setProviderModel('openai', 'gpt');
    expect(store.getState().providerSettings.openai).toEqual({ model: 'gpt', apiKey: 'sk-secret', baseUrl: '' });
    expect(localStorage.getItem('tb-ai-settings')).toBe('{"openai":{"model":"gpt"}}');
  });
});
