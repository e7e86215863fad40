/** Cache keys of all server data; the first element names the service area so prefixes reach a whole area. */
export const QueryKeys = {
  auth: {
    me: ['auth', 'me'] as const,
    providers: ['auth', 'providers'] as const,
  },
  backend: {
    all: ['backend'] as const,
    session: ['backend', 'session'] as const,
    notes: {
      all: ['backend', 'notes'] as const,
      listInfinite: (search?: string | null) => {
        const trimmed = (search ?? '').trim();
        return trimmed === ''
          ? (['backend', 'notes', 'list-infinite'] as const)
          : (['backend', 'notes', 'list-infinite', { search: trimmed }] as const);
      },
      detail: (noteId: string) => ['backend', 'notes', 'detail', noteId] as const,
      backlinks: (noteId: string) => ['backend', 'notes', 'backlinks', noteId] as const,
      titled: (prefix: string) => ['backend', 'notes', 'titled', prefix] as const,
      revisions: (noteId: string) => ['backend', 'notes', 'revisions', noteId] as const,
      revision: (noteId: string, revisionId: string) => ['backend', 'notes', 'revision', noteId, revisionId] as const,
      onThisDay: (day: string, timeZone: string) => ['backend', 'notes', 'on-this-day', day, timeZone] as const,
    },
    trash: ['backend', 'trash'] as const,
    templates: ['backend', 'templates'] as const,
    entities: ['backend', 'entities'] as const,
    backups: ['backend', 'backups'] as const,
    attachmentUsage: ['backend', 'attachments', 'usage'] as const,
    entityCategories: ['backend', 'entity-categories'] as const,
    mood: {
      activities: ['backend', 'mood', 'activities'] as const,
    },
  },
  ai: {
    noteAnalysis: (noteId: string) => ['ai', 'note-analysis', noteId] as const,
    similar: <P extends object>(params: P) => ['ai', 'similar', params] as const,
  },
  stats: {
    statistics: <P extends object>(period: P) => ['stats', 'statistics', period] as const,
  },
} as const;
