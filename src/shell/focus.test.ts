import { afterEach, describe, expect, it } from 'vitest';
import { findMarked, focusMark, passFocus } from './focus';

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

describe('focus marks', () => {
  const tree = `<div id="app"><nav><button>a</button><button class="b">b</button></nav><div><span tabindex="0">c</span></div></div>`;

  it('finds the element itself while it stands', () => {
    const $ = page(tree);
    const mark = focusMark($('.b'))!;
    expect(findMarked(mark)).toBe($('.b'));
  });

  const noId = tree.replace(' id="app"', '');
  it.each([
    ['by its own id', '#app', tree, tree],
    ['by the steps from the nearest id', '.b', tree, tree],
    ['by the steps from the body, without any id', '.b', noId, noId],
    ['past elements of another kind that came beside it', '.b', tree, tree.replace('<nav>', '<nav><span>x</span>')],
  ])('finds the element drawn anew in its place %s', (_, css, before, after) => {
    let $ = page(before);
    const mark = focusMark($(css))!;
    $ = page(after);
    const found = findMarked(mark);
    expect(found).toBe($(css));
    expect(found).not.toBe(mark.element);
  });

  it('finds nothing where another kind of element now stands, or where the path leads nowhere', () => {
    page(tree);
    const mark = focusMark(document.querySelector('.b'))!;
    page(tree.replace('<button class="b">b</button>', '<a class="b">b</a>'));
    expect(findMarked(mark)).toBeNull();
    page('<div id="app"></div>');
    expect(findMarked(mark)).toBeNull();
  });

  it('marks nothing for the page itself', () => {
    expect(focusMark(document.body)).toBeNull();
    expect(focusMark(null)).toBeNull();
  });
});
