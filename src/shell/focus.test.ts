import { afterEach, describe, expect, it } from 'vitest';
import { passFocus } from './focus';

afterEach(() => {
  document.body.innerHTML = '';
});

function page(html: string) {
  document.body.innerHTML = html;
  return (css: string) => document.querySelector<HTMLElement>(css)!;
}

describe('passFocus', () => {
  const html = `
    <div id="leaving"><button id="inside">in</button></div>
    <button id="elsewhere">out</button>
    <button id="off" disabled>off</button>
    <button id="target">target</button>`;

  it.each([
    ['the focus in the leaving control moves', '#inside', true],
    ['a focus already fallen to the body moves', null, true],
    ['a focus the user put elsewhere stays', '#elsewhere', false],
  ])('%s', (_, focused, moves) => {
    const $ = page(html);
    if (focused) $(focused).focus();
    expect(passFocus($('#leaving'), $('#target'))).toBe(moves);
    expect(document.activeElement).toBe(moves ? $('#target') : $(focused!));
  });

  it('skips what cannot take the focus: nothing, a detached element, a disabled control', () => {
    const $ = page(html);
    $('#inside').focus();
    const detached = document.createElement('button');
    expect(passFocus($('#leaving'), null, detached, $('#off'), $('#target'))).toBe(true);
    expect(document.activeElement).toBe($('#target'));
  });

  it('reports that nothing took the focus', () => {
    const $ = page(html);
    $('#inside').focus();
    expect(passFocus($('#leaving'), $('#off'))).toBe(false);
  });
});
