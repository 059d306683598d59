import { act, cleanup, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { renderShell, resetShell, stubDarkScheme } from '../shell/testing';
import { useInterfaceStore } from '../state/store';

const s = () => useInterfaceStore.getState();

beforeEach(() => {
  resetShell();
  stubDarkScheme(false);
});
afterEach(() => cleanup());

function openSettings(locale: 'en' | 'fr' = 'en') {
  renderShell(locale);
  act(() => s().toggleRightOverlay('settings'));
  return screen.getByRole('dialog');
}

describe('dictation settings', () => {
  it('switching auto-detect off offers the 29 languages; a choice is stored and persisted', async () => {
    const dialog = openSettings();
    const part = within(within(dialog).getByRole('heading', { name: 'Dictation' }).closest('section')!);
    const toggle = part.getByRole('switch', { name: 'Detect dictation language automatically' }) as HTMLInputElement;
    expect(toggle.checked).toBe(true);
    expect(part.queryByRole('combobox')).toBeNull();

    fireEvent.click(toggle);
    expect(s().dictationLanguageMode).toBe('fixed');
    const list = part.getByRole('combobox', { name: 'Dictation language' }) as HTMLSelectElement;
    const options = [...list.options].map((o) => o.textContent);
    expect(options).toHaveLength(29);
    expect(options.slice(0, 4)).toEqual(['English (en)', 'Dutch (nl)', 'French (fr)', 'German (de)']);
    expect(options.at(-1)).toBe('Catalan (ca)');
    expect(list.value).toBe('en');

    fireEvent.change(list, { target: { value: 'nl' } });
    expect(s().dictationLanguageCode).toBe('nl');
    await waitFor(() => expect(localStorage.getItem('tb-dictation-language-code')).toBe('"nl"'));
    expect(localStorage.getItem('tb-dictation-language-mode')).toBe('"fixed"');

    // Back to auto-detect hides the list but keeps the chosen code for next time.
    fireEvent.click(toggle);
    expect(s().dictationLanguageMode).toBe('auto');
    expect(part.queryByRole('combobox')).toBeNull();
    expect(s().dictationLanguageCode).toBe('nl');
    await waitFor(() => expect(localStorage.getItem('tb-dictation-language-mode')).toBe('"auto"'));
  });

  it('shows a stored fixed language, labelled in the interface language', () => {
    act(() => {
      s().setDictationLanguageMode('fixed');
      s().setDictationLanguageCode('ja');
    });
    const dialog = openSettings('fr');
    const part = within(within(dialog).getByRole('heading', { name: 'Dictée' }).closest('section')!);
    expect((part.getByRole('switch', { name: 'Détecter automatiquement la langue de dictée' }) as HTMLInputElement).checked).toBe(false);
    expect((part.getByRole('combobox', { name: 'Langue de dictée' }) as HTMLSelectElement).value).toBe('ja');
  });
});
