// The AI assistant's fields of the store. Only the data and plain setters
// live here; sending, consent and the keychain belong to the assistant.
import { answerFlags, buildAnswerBody, type AiResponse } from '../../ai/answer';
import { secretKeyFor, setSecret } from '../../ai/secrets';
import { lookupMessage as t } from '../../i18n/catalog';
import { notifyUser } from '../../platform/notifyUser';
import { readPersisted, writePersistedNow } from '../storage';
import type { SliceCreator } from '../types';

export const AI_PROVIDER_IDS = [
  'openai', 'claude', 'gemini', 'deepseek', 'qwen', 'mistral', 'groq', 'openrouter', 'xai', 'lmstudio', 'ollama',
  'llamacpp', 'localai', 'custom',
] as const;

export interface AiProviderSettings {
  model: string;
  apiKey: string;
  baseUrl: string;
  qwenRegion?: 'intl' | 'us' | 'eu';
  qwenWorkspaceId?: string;
}

export interface AiMessage {
  role: string;
  content: string;
  [field: string]: unknown;
}

export interface AiSlice {
  aiProvider: string;
  providerSettings: Record<string, AiProviderSettings>;
  aiMessages: AiMessage[];
  aiDraft: string;
  isAiSending: boolean;
  setAiProvider(id: string): void;
  setProviderModel(id: string, value: string): void;
  setProviderApiKey(id: string, value: string): void;
  setProviderBaseUrl(id: string, value: string): void;
  setProviderQwenRegion(id: string, value: AiProviderSettings['qwenRegion']): void;
  setProviderQwenWorkspaceId(id: string, value: string): void;
  setAiDraft(text: string): void;
  addAiMessage(message: AiMessage): void;
  clearAiMessages(): void;
  setAiSending(flag: boolean): void;
  /** Puts the API keys read from the keychain into memory; nothing is written. */
  setApiKeysFromKeychain(keys: Record<string, string>): void;
  /**
   * Applies a model's answer: the new body as one undoable step, then its
   * flags, then its sample text. An empty pattern applies nothing. Throws
   * when the pattern breaks a parser limit, before anything changes.
   */
  applyAiAnswer(answer: AiResponse): void;
}

export function newAiMessageId(): string {
  const c = globalThis.crypto;
  if (c && typeof c.randomUUID === 'function') return `ai-msg-${c.randomUUID()}`;
  const random = Array.from({ length: 6 }, () => Math.floor(Math.random() * 36).toString(36)).join('');
  return `ai-msg-${Date.now().toString(36)}-${random}`;
}

const str = (v: unknown): string => (typeof v === 'string' ? v : '');

function initialSettings(): { settings: Record<string, AiProviderSettings>; stored: Record<string, Record<string, unknown>> } {
  const stored = readPersisted<Record<string, Record<string, unknown>>>('tb-ai-settings', {}, (v) =>
    typeof v === 'object' && v !== null && !Array.isArray(v));
  const settings: Record<string, AiProviderSettings> = {};
  for (const [id, rec] of Object.entries(stored)) {
    if (typeof rec !== 'object' || rec === null) continue;
    const entry: AiProviderSettings = { model: str(rec.model), apiKey: str(rec.apiKey), baseUrl: str(rec.baseUrl) };
    if (rec.qwenRegion === 'intl' || rec.qwenRegion === 'us' || rec.qwenRegion === 'eu') entry.qwenRegion = rec.qwenRegion;
    if (typeof rec.qwenWorkspaceId === 'string') entry.qwenWorkspaceId = rec.qwenWorkspaceId;
    settings[id] = entry;
  }
  return { settings, stored };
}

function initialProvider(stored: Record<string, Record<string, unknown>>): string {
  const chosen = readPersisted<unknown>('tb-ai-provider', null);
  if (typeof chosen === 'string' && (AI_PROVIDER_IDS as readonly string[]).includes(chosen)) return chosen;
  for (const [id, rec] of Object.entries(stored)) {
    if (rec && (str(rec.apiKey) !== '' || str(rec.baseUrl) !== '')) return id;
  }
  return 'gemini';
}

/** The stored form: API keys never leave memory and the keychain. */
function persistSettings(settings: Record<string, AiProviderSettings>): void {
  const out: Record<string, Record<string, string>> = {};
  for (const [id, s] of Object.entries(settings)) {
    const rec: Record<string, string> = {};
    if (s.model) rec.model = s.model;
    if (s.baseUrl) rec.baseUrl = s.baseUrl;
    if (s.qwenRegion) rec.qwenRegion = s.qwenRegion;
    if (s.qwenWorkspaceId) rec.qwenWorkspaceId = s.qwenWorkspaceId;
    out[id] = rec;
  }
  writePersistedNow('tb-ai-settings', out);
}

/**
 * Every change of any AI setting stores every known key again. A key the
 * keychain refuses stays in memory only, and the user is told.
 */
function storeKeys(settings: Record<string, AiProviderSettings>): void {
  for (const [id, s] of Object.entries(settings)) {
    if (!s.apiKey) continue;
    setSecret(secretKeyFor(id), s.apiKey).catch((err: unknown) => {
      const message = err instanceof Error ? err.message : String(err);
      console.error(`Failed to save ${id} API key securely:`, message);
      void notifyUser(t('ui.notify.aiKeySaveFailed', { provider: id }), message.slice(0, 200));
    });
  }
}

export const createAiSlice: SliceCreator<AiSlice> = (set, get) => {
  const { settings, stored } = initialSettings();
  const update = (id: string, patch: Partial<AiProviderSettings>): void => {
    const current = get().providerSettings;
    const record: AiProviderSettings = { ...(current[id] ?? { model: '', apiKey: '', baseUrl: '' }), ...patch };
    const next = { ...current, [id]: record };
    set({ providerSettings: next });
    persistSettings(next);
    storeKeys(next);
  };
  return {
    aiProvider: initialProvider(stored),
    providerSettings: settings,
    aiMessages: [],
    aiDraft: '',
    isAiSending: false,
    setAiProvider(id) {
      set({ aiProvider: id });
      writePersistedNow('tb-ai-provider', id);
    },
    setProviderModel: (id, value) => update(id, { model: value }),
    setProviderApiKey: (id, value) => update(id, { apiKey: value }),
    setProviderBaseUrl: (id, value) => update(id, { baseUrl: value }),
    setProviderQwenRegion: (id, value) => update(id, { qwenRegion: value }),
    setProviderQwenWorkspaceId: (id, value) => update(id, { qwenWorkspaceId: value }),
    setAiDraft(text) {
      set({ aiDraft: text });
    },
    addAiMessage(message) {
      const withId = typeof message.id === 'string' && message.id !== '' ? message : { ...message, id: newAiMessageId() };
      set({ aiMessages: [...get().aiMessages, withId] });
    },
    clearAiMessages() {
      set({ aiMessages: [], aiDraft: '' });
    },
    setAiSending(flag) {
      set({ isAiSending: flag });
    },
    setApiKeysFromKeychain(keys) {
      const next = { ...get().providerSettings };
      for (const [id, apiKey] of Object.entries(keys)) {
        next[id] = { ...(next[id] ?? { model: '', apiKey: '', baseUrl: '' }), apiKey };
      }
      set({ providerSettings: next });
    },
    applyAiAnswer(answer) {
      if (answer.pattern === '') return;
      const body = buildAnswerBody(answer);
      const state = get();
      state.replaceBody(body);
      const flags = answerFlags(answer.flags);
      if (flags.length > 0) state.setFlags(flags);
      if (answer.testText !== '') state.setTestText(answer.testText);
    },
  };
};
