import { infiniteQueryOptions, mutationOptions, queryOptions, type QueryClient } from '@tanstack/react-query';
import { sortEntities, sortEntityCategories, sortMoodActivities } from '../../lib/records';
import type { Entity, EntityCategory, MoodActivity, MoodActivityKind } from '../../lib/records';
import { QueryKeys } from '../transport/query-keys';
import { BackendClient } from './backend-client';
import type { Note, NoteInput, NotesPage } from './wire';

/** The page's shared storage client (its base resolved when the script loads). */
export const backendClient: BackendClient = new BackendClient();

/** Notes per page of the list. */
export const NOTES_PAGE_SIZE = 10;

/** The storage connection state (`backend.session`). */
export function sessionQuery(client: BackendClient = backendClient) {
  return queryOptions({
    queryKey: QueryKeys.backend.session,
    queryFn: ({ signal }) => client.getSession(signal),
  });
}

/** The paged note list for a search (blank: the one list the workspace edits in place), newest entry date first. */
export function notesListQuery(search?: string | null, client: BackendClient = backendClient) {
  const trimmed = (search ?? '').trim();
  return infiniteQueryOptions({
    queryKey: QueryKeys.backend.notes.listInfinite(trimmed),
    queryFn: ({ pageParam, signal }) => client.listNotesPage({ limit: NOTES_PAGE_SIZE, order: 'entry', cursor: pageParam, search: trimmed, signal }),
    initialPageParam: null as string | null,
    getNextPageParam: (lastPage: NotesPage) => (lastPage.hasMore && lastPage.nextCursor ? lastPage.nextCursor : undefined),
  });
}

/** Up to 20 notes whose title begins with `prefix` (`backend.notes.titled`), last saved first. */
export function notesTitledQuery(prefix: string, client: BackendClient = backendClient) {
  return queryOptions({
    queryKey: QueryKeys.backend.notes.titled(prefix),
    queryFn: ({ signal }) => client.notesTitled(prefix, 20, signal),
  });
}

/** The notes that link to a note (`backend.notes.backlinks`), read afresh each time a view asks. */
export function backlinksQuery(noteId: string, client: BackendClient = backendClient) {
  return queryOptions({
    queryKey: QueryKeys.backend.notes.backlinks(noteId),
    queryFn: ({ signal }) => client.getBacklinks(noteId, signal),
  });
}

/** The notes of earlier years on the day's month and day, in the zone; fresh for five minutes. */
export function onThisDayQuery(day: string, timeZone: string, client: BackendClient = backendClient) {
  return queryOptions({
    queryKey: QueryKeys.backend.notes.onThisDay(day, timeZone),
    queryFn: ({ signal }) => client.getOnThisDay(day, timeZone, signal),
    staleTime: 5 * 60_000,
  });
}

/** The built-in templates and the user's own. */
export function templatesQuery(client: BackendClient = backendClient) {
  return queryOptions({
    queryKey: QueryKeys.backend.templates,
    queryFn: ({ signal }) => client.getTemplates(signal),
  });
}

/** The entity catalog; views see it sorted. */
export function entitiesQuery(client: BackendClient = backendClient) {
  return queryOptions({
    queryKey: QueryKeys.backend.entities,
    queryFn: ({ signal }) => client.getEntities(signal),
    select: (entities: Entity[]) => sortEntities(entities),
  });
}

/** The entity categories; views see presets first, then by name. */
export function entityCategoriesQuery(client: BackendClient = backendClient) {
  return queryOptions({
    queryKey: QueryKeys.backend.entityCategories,
    queryFn: ({ signal }) => client.getEntityCategories(signal),
    select: (categories: EntityCategory[]) => sortEntityCategories(categories),
  });
}

/** The mood activities; views see them most used first. */
export function moodActivitiesQuery(client: BackendClient = backendClient) {
  return queryOptions({
    queryKey: QueryKeys.backend.mood.activities,
    queryFn: ({ signal }) => client.getMoodActivities(signal),
    select: (activities: MoodActivity[]) => sortMoodActivities(activities),
  });
}

/** Fetches one note from the server, never from the cache. */
export function fetchNoteDetail(queryClient: QueryClient, id: string, client: BackendClient = backendClient): Promise<Note> {
  return queryClient.fetchQuery({
    queryKey: QueryKeys.backend.notes.detail(id),
    queryFn: ({ signal }) => client.getNote(id, signal),
    staleTime: 0,
  });
}

/** Variables of `putNoteMutation`. */
export interface PutNoteVariables {
  id: string;
  input: NoteInput;
}

/** Saves a note. */
export function putNoteMutation(client: BackendClient = backendClient) {
  return mutationOptions<Note, Error, PutNoteVariables>({
    mutationKey: ['backend', 'notes', 'put'],
    mutationFn: ({ id, input }) => client.putNote(id, input),
  });
}

/** Deletes a note by id. */
export function deleteNoteMutation(client: BackendClient = backendClient) {
  return mutationOptions<void, Error, string>({
    mutationKey: ['backend', 'notes', 'delete'],
    mutationFn: (id) => client.deleteNote(id),
  });
}

/** Writes the whole entity catalog. */
export function putEntitiesMutation(client: BackendClient = backendClient) {
  return mutationOptions<Entity[], Error, Entity[]>({
    mutationKey: ['backend', 'entities', 'put'],
    mutationFn: (entities) => client.putEntities(entities),
  });
}

/** Writes the whole category list. */
export function putEntityCategoriesMutation(client: BackendClient = backendClient) {
  return mutationOptions<EntityCategory[], Error, EntityCategory[]>({
    mutationKey: ['backend', 'entity-categories', 'put'],
    mutationFn: (categories) => client.putEntityCategories(categories),
  });
}

/** Variables of `postMoodActivityMutation`. */
export interface PostMoodActivityVariables {
  label: string;
  kind: MoodActivityKind;
}

/** Adds a mood activity; on success the cached list gains it, normalised and re-ordered. */
export function postMoodActivityMutation(queryClient: QueryClient, client: BackendClient = backendClient) {
  return mutationOptions<MoodActivity, Error, PostMoodActivityVariables>({
    mutationKey: ['backend', 'mood', 'activities', 'post'],
    mutationFn: ({ label, kind }) => client.postMoodActivity(label, kind),
    onSuccess: (created) => {
      queryClient.setQueryData<MoodActivity[]>(QueryKeys.backend.mood.activities, (old) => sortMoodActivities([...(old ?? []), created]));
    },
  });
}

/**
 * Forgets everything cached from the storage service. The service has no
 * sign-out request of its own: its connection belongs to the user's account.
 */
export function backendLogoutMutation(queryClient: QueryClient) {
  return mutationOptions<void, Error, void>({
    mutationKey: ['backend', 'logout'],
    mutationFn: async () => {
      queryClient.removeQueries({ queryKey: QueryKeys.backend.all });
    },
  });
}
