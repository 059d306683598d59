// The toolbar's pattern row: flavour picker, the one-line pattern field,
// flag chips, and the Paste and Copy buttons. While the field has the focus
// it holds what the user types; the model changes only on commit (leaving
// the field or Enter), so half-typed text never rebuilds the tree.
import { useCallback, useEffect, useRef, useState, type ClipboardEvent, type KeyboardEvent } from 'react';
import { canvasElement } from '../canvas/nodeElements';
import { lookupMessage as t } from '../i18n/catalog';
import { flavorInfo } from '../model/flavors';
import { QUOTING_FLAVORS } from '../model/generator';
import { parsePattern, stripVerbose, verboseSource } from '../model/parser';
import { readClipboardText } from '../platform/clipboard';
import { passFocus } from '../shell/focus';
import { CopyIcon, PasteIcon } from '../shell/icons';
import { useInterfaceStore } from '../state/store';
import { deepLink, readSlashPattern, slashLiteral } from './clipboardPattern';
import { FlagChips } from './FlagChips';
import { FlavorPicker } from './FlavorPicker';
import { checkPatternSyntax } from './patternSyntax';
import './toolbar.css';

const SYNTAX_DELAY_MS = 300;
const COPIED_MS = 1200;

type CopyItem = 'regex' | 'link';

export function PatternRow() {
  const regex = useInterfaceStore((s) => s.regex);
  const regexString = useInterfaceStore((s) => s.regexString);
  const validationError = useInterfaceStore((s) => s.validationError);
  const importRegex = useInterfaceStore((s) => s.importRegex);
  const [input, setInput] = useState(regexString);
  const [focused, setFocused] = useState(false);
  const [copyOpen, setCopyOpen] = useState(false);
  const [copied, setCopied] = useState<CopyItem | null>(null);
  const copyRoot = useRef<HTMLDivElement>(null);
  const copyButton = useRef<HTMLButtonElement>(null);
  const copyMenu = useRef<HTMLDivElement>(null);
  // The text last imported from this field: leaving the field after a paste
  // import must not import the same text a second time.
  const imported = useRef<string | null>(null);
  const flagsKey = regex.flags.join('');

  // The model text the field's draft was started from. Away from the focus
  // the field follows the model; with the focus it follows only a change
  // made elsewhere (a link from an editor, an AI answer), which replaces the
  // draft: leaving the field must not then write the stale draft over it.
  // The draft goes into the history below the new pattern, for undo.
  const draftBase = useRef(regexString);
  useEffect(() => {
    if (focused && regexString !== draftBase.current && input !== draftBase.current && input.trim() !== '') {
      useInterfaceStore.getState().keepDraftInHistory(input);
    }
    if (!focused || regexString !== draftBase.current) setInput(regexString);
    draftBase.current = regexString;
    // Only a change of the model or of the focus decides; the draft is read as it stands then.
  }, [regexString, focused]);

  useEffect(() => {
    const timer = setTimeout(() => {
      useInterfaceStore.getState().setValidationError(checkPatternSyntax(input, [...flagsKey], regex.flavor));
    }, SYNTAX_DELAY_MS);
    return () => clearTimeout(timer);
  }, [input, flagsKey, regex.flavor]);

  // The Copy menu, closing with the focus in it, gives the focus back to the
  // Copy button instead of dropping it to the page.
  const closeCopy = useCallback(() => {
    passFocus(copyMenu.current, copyButton.current);
    setCopyOpen(false);
  }, []);

  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => {
      setCopied(null);
      closeCopy();
    }, COPIED_MS);
    return () => clearTimeout(timer);
  }, [copied, closeCopy]);

  useEffect(() => {
    if (!copyOpen) return;
    const onPress = (event: MouseEvent) => {
      if (copyRoot.current && !copyRoot.current.contains(event.target as Node)) setCopyOpen(false);
    };
    const onKey = (event: globalThis.KeyboardEvent) => {
      if (event.key === 'Escape') closeCopy();
    };
    document.addEventListener('mousedown', onPress);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('mousedown', onPress);
      document.removeEventListener('keydown', onKey);
    };
  }, [copyOpen, closeCopy]);

  function importNow(body: string, flags: string[]) {
    setInput(body);
    imported.current = body;
    importRegex(body, flags, useInterfaceStore.getState().regex.flavor, true);
    draftBase.current = useInterfaceStore.getState().regexString;
  }

  function commit() {
    setFocused(false);
    const { regexString: current, regex: model } = useInterfaceStore.getState();
    if (input === current || input === imported.current) return;
    let text = input;
    if (model.flags.includes('x')) {
      const stripped = stripVerbose(text);
      if (stripped !== text) {
        text = stripped;
        setInput(stripped);
      }
    }
    importRegex(text, model.flags, model.flavor, true);
    draftBase.current = useInterfaceStore.getState().regexString;
  }

  // Enter leaves the field, which commits, for the canvas that draws the
  // pattern: the arrows go on from there to its blocks, and the focus does
  // not fall to the page.
  function onKeyDown(event: KeyboardEvent<HTMLTextAreaElement>) {
    if (event.key === 'Enter' && !event.shiftKey) {
      event.preventDefault();
      const field = event.currentTarget;
      if (!passFocus(field, canvasElement())) field.blur();
    }
  }

  function onPaste(event: ClipboardEvent<HTMLTextAreaElement>) {
    const text = event.clipboardData.getData('text/plain').trim();
    const flags = useInterfaceStore.getState().regex.flags;
    const slashed = readSlashPattern(text, flags, false);
    if (slashed) {
      event.preventDefault();
      importNow(slashed.body, slashed.flags);
      return;
    }
    // The field is one line and drops line breaks, which end a verbose
    // pattern's comments: such a text is read as verbose before they go.
    const plain = flags.includes('x') ? stripVerbose(text) : /[\r\n]/.test(text) ? verboseSource(text, flags) : text;
    if (plain !== text) {
      event.preventDefault();
      importNow(plain, [...flags]);
    }
  }

  async function pasteButton() {
    try {
      const text = (await readClipboardText()).trim();
      if (text === '') return;
      const { regex: model, replaceBody } = useInterfaceStore.getState();
      const slashed = readSlashPattern(text, model.flags, true);
      if (slashed) {
        importNow(slashed.body, slashed.flags);
        return;
      }
      const parsed = parsePattern(text);
      if (parsed.body.length > 0) replaceBody(parsed.body);
    } catch {
      // Clipboard refused or a pattern the parser will not take: nothing happens.
    }
  }

  async function copy(item: CopyItem) {
    const s = useInterfaceStore.getState();
    const info = flavorInfo(s.regex.flavor);
    const text =
      item === 'regex'
        ? info?.slash
          ? slashLiteral(s.regexString, s.regex.flags, QUOTING_FLAVORS.has(s.regex.flavor))
          : s.regexString
        : deepLink({
            pattern: s.regexString,
            flags: s.regex.flags,
            flavor: s.regex.flavor,
            testText: s.testText,
            fileUri: s.vscodeContext?.fileUri,
            range: s.vscodeContext?.range,
          });
    try {
      await navigator.clipboard.writeText(text);
      setCopied(item);
    } catch {
      // Clipboard refused: nothing to report.
    }
  }

  const slash = flavorInfo(regex.flavor)?.slash === true;
  const error = validationError !== null;

  return (
    <div className={`regex-display${error ? ' regex-display-error' : ''}`}>
      <FlavorPicker />
      {slash && <span className="regex-slash" aria-hidden="true">/</span>}
      <textarea
        id="regex-input"
        className="regex-textarea"
        rows={1}
        value={focused ? input : regexString}
        placeholder={t('ui.input.placeholder')}
        aria-label={t('ui.input.aria')}
        aria-invalid={error}
        spellCheck={false}
        autoCorrect="off"
        autoCapitalize="off"
        onFocus={() => {
          imported.current = null;
          setInput(useInterfaceStore.getState().regexString);
          setFocused(true);
        }}
        onBlur={commit}
        onChange={(e) => setInput(e.target.value.replace(/[\r\n]/g, ''))}
        onKeyDown={onKeyDown}
        onPaste={onPaste}
      />
      {slash && <span className="regex-slash" aria-hidden="true">/</span>}
      <FlagChips />
      <div className="regex-actions">
        <button type="button" className="btn btn-icon" title={t('ui.input.pasteTitle')} onClick={() => void pasteButton()}>
          <PasteIcon />
          <span className="btn-label">{t('ui.input.paste')}</span>
        </button>
        <div className="copy-menu-root" ref={copyRoot}>
          <button
            ref={copyButton}
            type="button"
            className="btn btn-icon"
            aria-haspopup="menu"
            aria-expanded={copyOpen}
            onClick={() => setCopyOpen((o) => !o)}
          >
            <CopyIcon />
            <span className="btn-label">{copied ? t('ui.input.copied') : t('ui.input.copy')}</span>
          </button>
          {/* Kept in the page while closed so the native menu's copy items can press them. */}
          <div ref={copyMenu} className="copy-menu" role="menu" aria-label={t('ui.input.copyMenu')} hidden={!copyOpen}>
            <button type="button" role="menuitem" className="copy-menu-item" data-copy-regex onClick={() => void copy('regex')}>
              {copied === 'regex' ? t('ui.input.copied') : t('ui.input.copyRegex')}
            </button>
            <button type="button" role="menuitem" className="copy-menu-item" data-copy-deep-link onClick={() => void copy('link')}>
              {copied === 'link' ? t('ui.input.copied') : t('ui.input.copyDeepLink')}
            </button>
          </div>
        </div>
      </div>
    </div>
  );
}
