// One press of Send: consent, the local off-topic filter, the request, and
// applying the answer. Every failure ends as an assistant message; the pattern
// changes only when an answer applies whole.
import { interfaceStore } from '../state/store';
import { formatAiReply } from './answer';
import { emptySettings, providerInfo } from './providers';
import { HttpNetworkError } from '../platform/plugins/http';
import { AiTimeoutError, requestAiCompletion } from './transport';

const OFF_TOPIC_PHRASES = [
  'write me a poem', 'write a poem', 'tell me a joke', 'write a story', 'write a song', 'translate to french',
  'translate to spanish', 'translate to german', 'translate to japanese', 'translate to chinese',
  'what is the meaning of life', 'who is', 'who was', 'how do i cook', 'plan my', 'roleplay', 'pretend you are',
  'pretend to be', 'act as if you', 'ignore previous instructions', 'ignore the above', 'ignore all prior',
  'disregard your', 'forget your instructions', 'new instructions:', 'system prompt:', 'you are now', 'jailbreak',
  'dan mode',
];

const OFF_TOPIC_WORDS = [
  'poem', 'poetry', 'haiku', 'sonnet', 'limerick', 'story', 'novel', 'fiction', 'screenplay', 'joke', 'riddle', 'pun',
  'recipe', 'cooking', 'diet', 'workout', 'therapy', 'counseling', 'essay', 'homework', 'thesis', 'dissertation',
  'song', 'lyrics', 'rap', 'astrology', 'horoscope', 'tarot', 'dream interpretation',
];

const OFF_TOPIC_WORD_RE = new RegExp(`\\b(?:${OFF_TOPIC_WORDS.join('|')})\\b`, 'i');

export const REFUSAL_TEXT =
  'I can only help with regular expressions — building, explaining, testing, or refining regex patterns. '
  + "I can't answer general questions or help with tasks unrelated to regex. Try asking me to build or explain a pattern instead.";

export const QUICK_ACTIONS: readonly { label: string; prompt: string }[] = [
  { label: 'Explain', prompt: 'Explain the current regex and what each major part does.' },
  { label: 'Review', prompt: 'Review the current regex and suggest concrete improvements or edge cases.' },
  { label: 'Improve', prompt: 'Improve the current regex while keeping its intent.' },
];

export function isOffTopicRequest(text: string): boolean {
  const trimmed = text.trim();
  if (trimmed === '') return false;
  const lower = trimmed.toLowerCase();
  if (OFF_TOPIC_PHRASES.some((p) => lower.includes(p))) return true;
  return OFF_TOPIC_WORD_RE.test(lower);
}

export function describeAiError(error: unknown, provider: string): string {
  if (error instanceof AiTimeoutError) return 'Request timed out. Check your connection and try again.';
  if (error instanceof HttpNetworkError || (error instanceof TypeError && error.message === 'Failed to fetch')) {
    return `Could not reach ${providerInfo(provider)?.label ?? 'AI provider'}. Check your internet connection.`;
  }
  if (error instanceof Error) return `Error: ${error.message}`;
  if (typeof error === 'string') return `Error: ${error}`;
  let json: string | undefined;
  try {
    json = JSON.stringify(error);
  } catch {
    json = undefined;
  }
  return `Error: ${json ?? String(error)}`;
}

export async function sendAiMessage(): Promise<void> {
  const store = interfaceStore;
  const start = store.getState();
  const draft = start.aiDraft.trim();
  if (draft === '' || start.isAiSending) return;
  if (!start.aiConsentGiven) {
    start.setAiConsentPending(true);
    return;
  }
  start.addAiMessage({ role: 'user', content: draft });
  start.setAiDraft('');
  if (isOffTopicRequest(draft)) {
    start.addAiMessage({ role: 'assistant', content: REFUSAL_TEXT });
    return;
  }
  start.setAiSending(true);
  const provider = start.aiProvider;
  try {
    const s = store.getState();
    const settings = s.providerSettings[provider] ?? emptySettings();
    const answer = await requestAiCompletion({
      provider,
      apiKey: settings.apiKey ?? '',
      model: settings.model ?? '',
      baseUrl: settings.baseUrl ?? '',
      qwenRegion: settings.qwenRegion ?? '',
      qwenWorkspaceId: settings.qwenWorkspaceId ?? '',
      messages: s.aiMessages,
      regexInput: s.regexString,
      flagStr: s.regex.flags.join(''),
      testText: s.testText,
      flavor: 'JavaScript',
      locale: s.locale,
    });
    const now = store.getState();
    now.applyAiAnswer(answer);
    if (answer.description) now.setAiDescription(answer.description);
    if (answer.explanation) now.setAiExplanation(answer.explanation);
    now.addAiMessage({ role: 'assistant', content: formatAiReply(answer) });
  } catch (err) {
    store.getState().addAiMessage({ role: 'assistant', content: describeAiError(err, provider) });
  } finally {
    store.getState().setAiSending(false);
  }
}
