// The "AI Regex Builder" side panel: the chat, quick actions, the draft with
// voice input, and Send. Answers are shown as plain text: they come from an
// outside service and are never read as markup.
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { lookupMessage as t } from '../../i18n/catalog';
import { QUICK_ACTIONS, sendAiMessage } from '../../ai/send';
import { isDesktop } from '../../platform/native';
import { useInterfaceStore } from '../../state/store';
import { MicIcon, SendIcon, StopIcon } from '../library/icons';
import { dictation, type RecordingHandle } from './dictation';
import './ai.css';

const QUICK_KEYS: Record<string, string> = { Explain: 'ui.ai.quick.explain', Review: 'ui.ai.quick.review', Improve: 'ui.ai.quick.improve' };

/** What a microphone that would not start is reported as. */
function startFailure(err: unknown): string {
  // WebKit reports a system without any input device as an unmet
  // constraint ("Invalid constraint"), which tells the user nothing.
  const name = err instanceof Error || err instanceof DOMException ? err.name : '';
  if (name === 'NotFoundError' || name === 'OverconstrainedError') return t('ui.ai.mic.errorNoMicrophone');
  return err instanceof Error && err.message ? err.message : t('ui.ai.mic.errorMicAccess');
}

function VoiceButton({ disabled }: { disabled: boolean }) {
  const [recording, setRecording] = useState(false);
  const [transcribing, setTranscribing] = useState(false);
  const handle = useRef<RecordingHandle | null>(null);
  const service = dictation.service;
  // A recording outlives no panel: closing the panel stops the microphone.
  useEffect(() => () => handle.current?.stop(), []);
  if (!isDesktop() || !service) return null;
  const setDraft = (text: string) => useInterfaceStore.getState().setAiDraft(text);
  const title = recording ? t('ui.ai.mic.stop') : transcribing ? t('ui.ai.mic.transcribing') : t('ui.ai.mic.start');
  const press = async () => {
    if (recording) {
      handle.current?.stop();
      return;
    }
    const s = useInterfaceStore.getState();
    // What dictation gives, a transcript or an error, goes after what the
    // user has typed: the draft is never lost to it.
    const append = (text: string) => {
      const draft = useInterfaceStore.getState().aiDraft;
      setDraft(draft === '' ? text : `${draft} ${text}`);
    };
    try {
      handle.current = await service.startRecording({
        onRecordingStart: () => setRecording(true),
        onRecordingStop: () => setRecording(false),
        onTranscribeStart: () => setTranscribing(true),
        onTranscribeEnd: () => setTranscribing(false),
        onResult: append,
        onError: (message) => append(t('ui.ai.mic.errorPrefix', { message })),
      }, s.dictationLanguageMode === 'fixed' ? s.dictationLanguageCode : null);
    } catch (err) {
      setRecording(false);
      append(t('ui.ai.mic.errorPrefix', { message: startFailure(err) }));
    }
  };
  return (
    <button type="button" className={`ai-mic${recording ? ' ai-mic-on' : ''}`} title={title} aria-label={title}
      disabled={disabled || transcribing} onClick={() => void press()}>
      {recording ? <StopIcon /> : <MicIcon />}
    </button>
  );
}

export function AiPanel() {
  const messages = useInterfaceStore((s) => s.aiMessages);
  const draft = useInterfaceStore((s) => s.aiDraft);
  const sending = useInterfaceStore((s) => s.isAiSending);
  const list = useRef<HTMLDivElement | null>(null);
  const panel = useRef<HTMLDivElement | null>(null);
  const draftField = useRef<HTMLTextAreaElement | null>(null);

  useEffect(() => {
    const el = list.current;
    if (el) el.scrollTop = el.scrollHeight;
  }, [messages.length]);

  // While a message is out, the draft is read-only rather than disabled, and
  // the focus stays in it when it was in the panel (a button pressed to send
  // is disabled and would drop it): a key meant for the chat must not fall
  // through to the canvas and delete the selected block.
  useEffect(() => {
    if (!sending) return;
    const active = document.activeElement;
    if (active === null || active === document.body || panel.current?.contains(active)) draftField.current?.focus();
  }, [sending]);

  const quick = (prompt: string) => {
    useInterfaceStore.getState().setAiDraft(prompt);
    void sendAiMessage();
  };
  const onKey = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (e.key === 'Enter' && !e.shiftKey && !e.nativeEvent.isComposing) {
      e.preventDefault();
      void sendAiMessage();
    }
  };

  return (
    <div className="ai-panel" ref={panel}>
      <div className="ai-messages" ref={list} role="log" aria-live="polite" aria-label={t('ui.ai.messagesAria')}>
        {messages.length === 0 ? (
          <div className="ai-empty">
            <p>
              {t('ui.ai.empty.lead')}
              <br />
              <em>{t('ui.ai.empty.example')}</em>
            </p>
          </div>
        ) : (
          messages.map((m, i) => (
            <div key={typeof m.id === 'string' ? m.id : i} className={`ai-msg ai-msg-${m.role === 'user' ? 'user' : 'assistant'}`}>
              <span className="ai-msg-role">{t(m.role === 'user' ? 'ui.ai.role.user' : 'ui.ai.role.assistant')}</span>
              <div className="ai-msg-content">{String(m.content)}</div>
            </div>
          ))
        )}
      </div>
      <div className="ai-composer">
        <div className="ai-actions">
          {QUICK_ACTIONS.map((a) => {
            const label = t(QUICK_KEYS[a.label]);
            return (
              <button key={a.label} type="button" className="ai-quick" disabled={sending}
                aria-label={t('ui.ai.quickAria', { label, prompt: a.prompt.slice(0, 50) })}
                onClick={() => quick(a.prompt)}>
                {label}
              </button>
            );
          })}
          {messages.length > 0 && (
            <button type="button" className="ai-quick ai-clear" disabled={sending} aria-label={t('ui.ai.clearAria')}
              onClick={() => useInterfaceStore.getState().clearAiMessages()}>
              {t('ui.ai.clear')}
            </button>
          )}
        </div>
        <textarea
          ref={draftField}
          className="ai-draft"
          rows={3}
          value={draft}
          placeholder={t('ui.ai.placeholder')}
          aria-label={t('ui.ai.inputAria')}
          autoCorrect="off"
          autoCapitalize="off"
          spellCheck={false}
          readOnly={sending}
          aria-disabled={sending}
          onChange={(e) => useInterfaceStore.getState().setAiDraft(e.target.value)}
          onKeyDown={onKey}
        />
        <div className="ai-send-row">
          <VoiceButton disabled={sending} />
          <button type="button" className="btn btn-accent ai-send" disabled={sending}
            aria-label={sending ? t('ui.ai.thinkingAria') : t('ui.ai.sendAria')} onClick={() => void sendAiMessage()}>
            {sending ? (
              <span className="ai-thinking">{t('ui.ai.thinking')}<span className="ai-dots" aria-hidden="true"><i>.</i><i>.</i><i>.</i></span></span>
            ) : (
              <>
                <SendIcon />
                <span>{t('ui.ai.send')}</span>
              </>
            )}
          </button>
        </div>
      </div>
    </div>
  );
}
