import { act, cleanup, fireEvent, screen } from '@testing-library/react';
import { installFakeNative, uninstallFakeNative } from '../../platform/fakeNative';
import { useInterfaceStore } from '../../state/store';
import { renderInLocale, resetShell, stubDarkScheme } from '../../shell/testing';
import { TestPanel } from './TestPanel';
import { WHOLE_TEXT_LIMIT } from './TestTextField';

beforeEach(() => {
  resetShell();
  stubDarkScheme(false);
  installFakeNative({ engine_available_for_flavor: () => true, engine_enabled_for_flavor: () => true });
});
afterEach(() => {
  cleanup();
  uninstallFakeNative();
});

const state = () => useInterfaceStore.getState();
const field = () => screen.getByRole('textbox', { name: 'Test text' }) as HTMLTextAreaElement;

/** A text past the field's whole-text limit: numbered lines, so that every part of it reads differently. */
const LONG = Array.from({ length: Math.ceil(WHOLE_TEXT_LIMIT / 15) + 100 }, (_, i) => `line ${String(i).padStart(6, '0')} ..\n`).join('');

function clipboardEvent(type: 'paste' | 'copy' | 'cut', data = '') {
  const stored: Record<string, string> = { 'text/plain': data };
  const event = new Event(type, { bubbles: true, cancelable: true });
  Object.defineProperty(event, 'clipboardData', {
    value: { getData: (t: string) => stored[t] ?? '', setData: (t: string, v: string) => void (stored[t] = v) },
  });
  return { event, stored };
}

/** Sets the element's text as the user's editing would, with the caret at `caret`, and sends the input event. */
function editTo(value: string, caret: number) {
  const area = field();
  Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value')!.set!.call(area, value);
  area.setSelectionRange(caret, caret);
  fireEvent.input(area);
}

function show(text: string) {
  act(() => {
    state().importRegex('zzz', [], 'javascript');
    state().setTestText(text);
  });
  renderInLocale(<TestPanel />);
  field().focus();
}

describe('a test text longer than the field holds', () => {
  it('puts only the lines around the view in the element, and carries typing there over to the whole text', () => {
    expect(LONG.length).toBeGreaterThan(WHOLE_TEXT_LIMIT);
    show(LONG);
    const held = field().value;
    expect(held.length).toBeGreaterThan(0);
    expect(held.length).toBeLessThan(LONG.length / 4);
    expect(LONG.startsWith(held)).toBe(true);
    const at = held.indexOf('line 000003');
    editTo(held.slice(0, at) + 'typed ' + held.slice(at), at + 6);
    expect(state().testText).toBe(LONG.slice(0, at) + 'typed ' + LONG.slice(at));
  });

  it('pastes into the whole text without the element laying the paste out, and undoes it with Ctrl+Z', () => {
    show(LONG);
    field().setSelectionRange(5, 5);
    const { event } = clipboardEvent('paste', 'PASTED\n'.repeat(1000));
    act(() => void field().dispatchEvent(event));
    expect(event.defaultPrevented).toBe(true);
    expect(state().testText).toBe(LONG.slice(0, 5) + 'PASTED\n'.repeat(1000) + LONG.slice(5));
    act(() => void fireEvent.keyDown(field(), { key: 'z', ctrlKey: true }));
    expect(state().testText).toBe(LONG);
    act(() => void fireEvent.keyDown(field(), { key: 'Z', ctrlKey: true, shiftKey: true }));
    expect(state().testText).toBe(LONG.slice(0, 5) + 'PASTED\n'.repeat(1000) + LONG.slice(5));
  });

  it('reads the breaks of a paste as the element reads them: CR LF and a lone CR become LF', () => {
    show(LONG);
    field().setSelectionRange(5, 5);
    const { event } = clipboardEvent('paste', 'ab\r\ncd\re\n'.repeat(1000));
    act(() => void field().dispatchEvent(event));
    expect(event.defaultPrevented).toBe(true);
    expect(state().testText).toBe(LONG.slice(0, 5) + 'ab\ncd\ne\n'.repeat(1000) + LONG.slice(5));
  });

  it('Select All reaches the whole text: copy takes it all, typing over it replaces it all', () => {
    show(LONG);
    act(() => void fireEvent.keyDown(field(), { key: 'a', ctrlKey: true }));
    const copy = clipboardEvent('copy');
    act(() => void field().dispatchEvent(copy.event));
    expect(copy.stored['text/plain']).toBe(LONG);
    // The element replaces what it holds of the selection; the field the rest.
    editTo('x', 1);
    expect(state().testText).toBe('x');
  });

  it('cuts a selection that reaches past the window whole', () => {
    show(LONG);
    act(() => void fireEvent.keyDown(field(), { key: 'a', ctrlKey: true }));
    const cut = clipboardEvent('cut');
    act(() => void field().dispatchEvent(cut.event));
    expect(cut.stored['text/plain']).toBe(LONG);
    expect(state().testText).toBe('');
    expect(field().value).toBe('');
  });

  it('keeps the CR LF breaks the user did not touch', () => {
    const crlf = LONG.replace(/\n/g, '\r\n');
    show(crlf);
    const held = field().value;
    expect(held.includes('\r')).toBe(false);
    editTo('Q' + held, 1);
    expect(state().testText).toBe('Q' + crlf);
  });

  it('takes a value a script sets on the element as the whole text, as a text area holding it all would', () => {
    show(LONG);
    fireEvent.change(field(), { target: { value: '' } });
    expect(state().testText).toBe('');
    fireEvent.change(field(), { target: { value: LONG + 'more' } });
    expect(state().testText).toBe(LONG + 'more');
    expect(field().value.length).toBeLessThan(LONG.length / 4);
  });

  it('takes a text set from elsewhere and forgets the undo steps of the one before', () => {
    show('short');
    editTo('shorter', 7);
    act(() => state().setTestText(LONG));
    expect(LONG.startsWith(field().value)).toBe(true);
    act(() => void fireEvent.keyDown(field(), { key: 'z', ctrlKey: true }));
    expect(state().testText).toBe(LONG);
  });
});
