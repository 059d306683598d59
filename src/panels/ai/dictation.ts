// The seam to the dictation recorder: the recorder registers its
// startRecording here, and the AI panel's microphone shows only once it has.
export interface DictationCallbacks {
  onRecordingStart?(): void;
  onRecordingStop?(): void;
  onTranscribeStart?(): void;
  onTranscribeEnd?(): void;
  onResult(text: string): void;
  onError(message: string): void;
}

export interface RecordingHandle {
  stop(): void;
}

export interface DictationService {
  startRecording(callbacks: DictationCallbacks, language: string | null): Promise<RecordingHandle>;
}

export const dictation: { service: DictationService | null } = { service: null };

export function registerDictation(service: DictationService): void {
  dictation.service = service;
}
