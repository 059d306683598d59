// The inline script in index.html decides the first paint's theme before any
// bundle loads; the desktop program admits it by the hash of its text, so it
// must stay the page's only inline script.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';

const html = readFileSync(resolve(__dirname, '../../index.html'), 'utf8');
const inlineScripts = [...html.matchAll(/<script(?![^>]*\bsrc=)[^>]*>([\s\S]*?)<\/script>/g)].map((m) => m[1]);

function stubDarkScheme(dark: boolean | 'missing') {
  if (dark === 'missing') {
    // @ts-expect-error: a web view without matchMedia
    delete window.matchMedia;
    return;
  }
  window.matchMedia = ((query: string) => ({ matches: dark && query.includes('dark'), media: query })) as typeof window.matchMedia;
}

afterEach(() => {
  localStorage.clear();
  history.replaceState(null, '', '/');
  document.documentElement.removeAttribute('data-theme');
});

describe('pre-paint theme script', () => {
  it('is the page’s only inline script and there are no inline handlers', () => {
    expect(inlineScripts).toHaveLength(1);
    expect(html).not.toMatch(/\son[a-z]+=/i);
  });

  const cases: [string, string, string | null, boolean | 'missing', string | null][] = [
    ['address parameter wins over storage', '/?theme=dark', '"light"', false, 'dark'],
    ['address parameter light wins over dark system', '/?theme=light', null, true, 'light'],
    ['unknown parameter falls to storage', '/?theme=blue', '"dark"', false, 'dark'],
    ['stored light', '/', '"light"', true, 'light'],
    ['stored system follows a dark system', '/', '"system"', true, 'dark'],
    ['stored word without JSON quotes is not a mode', '/', 'dark', false, 'light'],
    ['nothing stored, light system', '/', null, false, 'light'],
    ['nothing stored, dark system', '/', null, true, 'dark'],
    ['a failure leaves the attribute unset', '/', null, 'missing', null],
  ];
  it.each(cases)('%s', (_name, url, stored, dark, expected) => {
    history.replaceState(null, '', url);
    if (stored !== null) localStorage.setItem('tb-theme', stored);
    stubDarkScheme(dark);
    new Function(inlineScripts[0])();
    expect(document.documentElement.getAttribute('data-theme')).toBe(expected);
  });
});
