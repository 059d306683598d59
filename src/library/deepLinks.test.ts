import { act } from '@testing-library/react';
import { renderHook } from '@testing-library/react';
import { installFakeNative, uninstallFakeNative } from '../platform/fakeNative';
import { useDeepLinks, useEditorSync } from '../panels/library/useDeepLinks';
import { createInterfaceStore, useInterfaceStore } from '../state/store';
import { resetShell } from '../shell/testing';
import { deepLink } from '../toolbar/clipboardPattern';
import { handleDeepLink, type DeepLinkTarget } from './deepLinks';

function target() {
  localStorage.clear();
  localStorage.setItem('tb-library-seeded', '1');
  localStorage.setItem('tb-library-defaults-version', '9');
  const store = createInterfaceStore();
  const notices: [string, string][] = [];
  const themes: string[] = [];
  const s = store.getState();
  const t: DeepLinkTarget = {
    importRegex: s.importRegex, setTestText: s.setTestText, setVscodeContext: s.setVscodeContext, savePattern: s.savePattern,
    importThemeFromLink: (url) => { themes.push(url.toString()); },
    notify: (title, body) => { notices.push([title, body]); },
  };
  return { store, t, notices, themes };
}

afterEach(() => uninstallFakeNative());

describe('open links', () => {
  it.each([
    ['tavelbrook://open?pattern=a%2Bb&flags=gix&flavor=python', 'a+b', 'python', ['i', 'x']],
    ['tavelbrook://open?pattern=a&flags=Gq', 'a', 'javascript', []],
    ['tavelbrook://open?pattern=a', 'a', 'javascript', ['g']],
    ['tavelbrook://open?pattern=a&flags=', 'a', 'javascript', []],
    ['tavelbrook://open?pattern=a&flavor=cobol&flags=gg', 'a', 'javascript', ['g', 'g']],
    ['tavelbrook://open?pattern=a&flavor=Python&flags=gi', 'a', 'python', ['i']],
    ['tavelbrook:open?pattern=x+y', 'x y', 'javascript', ['g']],
    ['tavelbrook:///open?pattern=z', 'z', 'javascript', ['g']],
  ])('%s loads %j in %s with flags %j', async (link, pattern, flavor, flags) => {
    const { store, t } = target();
    store.getState().setTestText('old');
    await handleDeepLink(link, t);
    const s = store.getState();
    expect([s.regexString, s.regex.flavor, s.regex.flags, s.testText]).toEqual([pattern, flavor, flags, '']);
  });

  it('opens a link Copy Deep Link made, however long its sample text', async () => {
    const { store, t } = target();
    const pattern = '(?P<w>\\w+) é';
    const testText = 'x'.repeat(1_000_001);
    await handleDeepLink(deepLink({ pattern, flags: ['g'], flavor: 'python', testText }), t);
    const s = store.getState();
    expect([s.regexString.length, s.regex.flavor, s.testText.length]).toEqual([pattern.length, 'python', testText.length]);
    expect(s.testText === testText).toBe(true);
  });

  it('from the editor sets the context; without a file it leaves the context alone', async () => {
    const { store, t } = target();
    await handleDeepLink('tavelbrook://open?pattern=ab&flags=gi&source=vscode&fileUri=file%3A%2F%2F%2Fa.ts&range=%7B%22line%22%3A3%7D&testText=hi', t);
    expect(store.getState().vscodeContext).toEqual({ pattern: 'ab', flags: 'gi', fileUri: 'file:///a.ts', range: { line: 3 } });
    expect(store.getState().testText).toBe('hi');
    await handleDeepLink('tavelbrook://open?pattern=cd&source=vscode&range=%7Bbad', t);
    expect(store.getState().regexString).toBe('cd');
    expect(store.getState().vscodeContext?.fileUri).toBe('file:///a.ts');
    await handleDeepLink('tavelbrook://open?pattern=ef&source=vscode&fileUri=f&range=%7Bbad', t);
    expect(store.getState().vscodeContext).toEqual({ pattern: 'ef', flags: 'g', fileUri: 'f', range: undefined });
  });

  it.each([
    'tavelbrook://open', 'tavelbrook://open?pattern=', 'not a url', 'tavelbrook://delete?pattern=a', 'https://open?pattern=a',
    `tavelbrook://open?pattern=${'a'.repeat(100_001)}`,
  ])('ignores %.60s', async (link) => {
    const { store, t } = target();
    const before = store.getState().regex;
    await handleDeepLink(link, t);
    expect(store.getState().regex).toBe(before);
  });
});

describe('add and theme links', () => {
  it('add saves into the selected folder with the default name and posts a notice', async () => {
    const { store, t, notices } = target();
    store.getState().createFolder('F');
    const f = store.getState().folders[0].id;
    store.getState().setSelectedFolder(f);
    await handleDeepLink('tavelbrook://add?pattern=%5Cd%2B&flavor=go&testText=1%0A2', t);
    await handleDeepLink('tavelbrook://add?pattern=x&name=', t);
    const [second, first] = store.getState().savedPatterns;
    expect(first).toMatchObject({ name: 'Imported Pattern', pattern: '\\d+', flavor: 'go', flags: ['g'], testText: '1\n2', folderId: f, tags: [] });
    expect(second.name).toBe('');
    expect(notices).toEqual([['Pattern added from external source', 'Imported Pattern'], ['Pattern added from external source', '']]);
  });

  it('theme links go whole to the palette import and load no pattern', async () => {
    const { store, t, themes } = target();
    const before = store.getState().regex;
    await handleDeepLink('tavelbrook://theme?pattern=a&data=xyz', t);
    expect(themes).toEqual(['tavelbrook://theme?pattern=a&data=xyz']);
    expect(store.getState().regex).toBe(before);
  });
});

describe('editor sync', () => {
  beforeEach(() => {
    resetShell();
    vi.useFakeTimers();
  });
  afterEach(() => vi.useRealTimers());

  it('sends a changed pattern once, 400 ms after the last change, and nothing while it equals the link', () => {
    const sent: unknown[] = [];
    installFakeNative({ send_to_vscode: (a) => { sent.push(a); return 1; } });
    const s = () => useInterfaceStore.getState();
    act(() => {
      s().importRegex('ab', ['g'], 'javascript');
      s().setVscodeContext({ pattern: 'ab', flags: 'g', fileUri: 'file:///x.ts', range: undefined });
    });
    renderHook(() => useEditorSync());
    act(() => { vi.advanceTimersByTime(1000); });
    expect(sent).toEqual([]);
    act(() => s().importRegex('abc', ['g'], 'javascript'));
    act(() => { vi.advanceTimersByTime(200); });
    act(() => s().importRegex('abcd', ['g'], 'javascript'));
    act(() => { vi.advanceTimersByTime(399); });
    expect(sent).toEqual([]);
    act(() => { vi.advanceTimersByTime(1); });
    expect(sent).toEqual([{ pattern: 'abcd', flags: 'g', fileUri: 'file:///x.ts', range: null }]);
  });
});

describe('start links', () => {
  beforeEach(() => {
    resetShell();
    sessionStorage.clear();
  });

  it('are handled once, though a page reloaded by start-up asks for them again', async () => {
    let asked = 0;
    installFakeNative({ 'deep-link|get_current': () => { asked += 1; return ['tavelbrook://add?pattern=dup%5Cd&name=DupCheck']; } });
    const count = () => useInterfaceStore.getState().savedPatterns.filter((p) => p.name === 'DupCheck').length;
    const first = renderHook(() => useDeepLinks());
    await vi.waitFor(() => expect(count()).toBe(1));
    await vi.waitFor(() => expect(sessionStorage.getItem('tb-start-links-handled')).toBe('1'));
    first.unmount();
    renderHook(() => useDeepLinks());
    expect(asked).toBe(1);
    expect(count()).toBe(1);
  });
});
